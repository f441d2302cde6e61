#!/usr/bin/env python3
"""The real desktop program under Xvfb, driven through its test channel
(VELKOR_DESKTOP_TESTKANAL: one JavaScript function body per line on stdin, one JSON
answer per line on stdout). Checks the hand-over of a second start, datei_ablegen
through the bridge, the refusals and the content security policy.

    desktop_e2e.py path/to/velkor-desktop
"""
import base64
import json
import os
import queue
import shutil
import subprocess
import sys
import tempfile
import threading
import time


class Program:
    def __init__(self, binary, env, log_path):
        self.log = open(log_path, "w")
        self.proc = subprocess.Popen(["xvfb-run", "-a", binary], env=env, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=self.log, text=True)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line)
        self.lines.put(None)

    def run(self, body, timeout=20):
        self.proc.stdin.write(body.replace("\n", " ") + "\n")
        self.proc.stdin.flush()
        deadline = time.time() + timeout
        while True:
            line = self.lines.get(timeout=max(0.1, deadline - time.time()))
            if line is None:
                raise AssertionError("Das Programm hat sich beendet")
            line = line.strip()
            if line.startswith("{"):
                answer = json.loads(line)
                if "fehler" in answer:
                    raise AssertionError("Skriptfehler: " + answer["fehler"])
                return answer["wert"]

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.log.close()


failures = []


def check(what, got, expected):
    if got != expected:
        failures.append(f"{what}: erwartet {expected!r}, bekommen {got!r}")


def invoke(program, name, args):
    """Answers ["ok", value] or ["fehler", message] of a local command through the bridge."""
    body = (f"try {{ return ['ok', await window.velkorBridge.invoke({json.dumps(name)}, {json.dumps(args)})]; }}"
            " catch (e) { return ['fehler', e]; }")
    return program.run(body)


def main():
    binary = os.path.abspath(sys.argv[1])
    root = tempfile.mkdtemp(prefix="velkor-desktop-e2e-")
    home = os.path.join(root, "home")
    runtime = os.path.join(root, "run")
    os.makedirs(os.path.join(home, ".config"))
    os.makedirs(runtime, mode=0o700)
    with open(os.path.join(home, ".config", "user-dirs.dirs"), "w") as f:
        f.write('XDG_DOWNLOAD_DIR="$HOME/Ablage"\n')
    opened_log = os.path.join(root, "geoeffnet.txt")
    env = {k: v for k, v in os.environ.items() if not k.startswith(("XDG_", "VELKOR_", "DBUS_"))}
    env.update(HOME=home, XDG_RUNTIME_DIR=runtime, NO_AT_BRIDGE="1", VELKOR_DESKTOP_TESTKANAL="1",
               VELKOR_DESKTOP_OEFFNEN_PROTOKOLL=opened_log)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)

    # Without a display the start fails with the fatal message and nothing else.
    headless = subprocess.run([binary], env=dict(env, XDG_RUNTIME_DIR=root), timeout=30, capture_output=True,
                              text=True)
    check("ohne Anzeige: Code", headless.returncode, 1)
    check("ohne Anzeige: Meldung", headless.stderr.strip().splitlines()[-1:],
          ["Das Programm konnte nicht gestartet werden: "
           "keine grafische Oberfläche erreichbar (DISPLAY oder WAYLAND_DISPLAY)"])

    program = Program(binary, env, os.path.join(root, "programm.log"))
    try:
        check("Brücke vorhanden", program.run("return typeof window.velkorBridge", timeout=60), "object")

        # A second start while the window is hidden: it hands over, ends, and the
        # running program shows its window again.
        check("versteckt", program.run("await velkorBridge.window.hide(); return await velkorBridge.window.isVisible()"),
              False)
        second = subprocess.run([binary], env=env, timeout=30, capture_output=True, text=True)
        check("zweiter Start endet", second.returncode, 0)
        visible = False
        for _ in range(50):
            visible = program.run("return await velkorBridge.window.isVisible()")
            if visible:
                break
            time.sleep(0.1)
        check("wieder sichtbar", visible, True)

        ablage = os.path.join(home, "Ablage")
        b64 = base64.b64encode(b"hallo").decode()
        check("datei_ablegen", invoke(program, "datei_ablegen", {"name": "../x:y?.txt", "inhaltBase64": b64}),
              ["ok", os.path.join(ablage, "x_y_.txt")])
        with open(os.path.join(ablage, "x_y_.txt"), "rb") as f:
            check("Inhalt", f.read(), b"hallo")
        check("Skript", invoke(program, "datei_ablegen", {"name": "start.sh", "inhaltBase64": b64}),
              ["ok", os.path.join(ablage, "start.sh")])
        check("beschädigt", invoke(program, "datei_ablegen", {"name": "a.pdf", "inhaltBase64": "aGFsbG8*"}),
              ["fehler", "Die Datei kam beschädigt an: ungültiges Zeichen „*“ an Stelle 8"])
        check("Argument fehlt", invoke(program, "datei_ablegen", {"name": "a.pdf"}),
              ["fehler", "Für „datei_ablegen“ fehlt das Argument „inhaltBase64“."])
        check("unbekannt", invoke(program, "rm_rf", {}), ["fehler", "Unbekannter Befehl: „rm_rf“."])
        check("Ordnerbefehl", invoke(program, "tam_stand", {}), ["ok", {"zustand": "NichtEingerichtet"}])
        check("noch nicht", invoke(program, "tam_verteilung", {}), ["fehler", "Noch nicht verfügbar."])
        with open(opened_log) as f:
            check("geöffnet", f.read().splitlines(), ["file://" + os.path.join(ablage, "x_y_.txt")])
        check("nur in der Ablage", sorted(os.listdir(ablage)), ["start.sh", "x_y_.txt"])

        check("Autostart an", program.run("await velkorBridge.autostart.enable(); return await velkorBridge.autostart.isEnabled()"), True)
        with open(os.path.join(home, ".config", "autostart", "de.velkor.desktop.desktop")) as f:
            check("Autostart-Eintrag", [l for l in f.read().splitlines() if l.startswith("Exec=")],
                  [f'Exec="{binary}"'])
        check("Autostart aus", program.run("await velkorBridge.autostart.disable(); return await velkorBridge.autostart.isEnabled()"), False)

        check("CSP", program.run("try { eval('1'); return 'erlaubt'; } catch (e) { return e.name; }"), "EvalError")
        check("Titel", program.run("await velkorBridge.window.setTitle('Rechnungen — Velkor'); return 1"), 1)

        program.run("setTimeout(() => velkorBridge.process.exit(7), 50); return 1")
        check("Ende mit Code", program.proc.wait(timeout=20), 7)
    except Exception as e:  # noqa: BLE001 — any failure ends the test with the program's log
        failures.append(repr(e))
    finally:
        program.stop()

    if failures:
        print("\n".join(failures))
        print("--- Programmausgabe ---")
        with open(os.path.join(root, "programm.log")) as f:
            print(f.read()[-4000:])
        shutil.rmtree(root, ignore_errors=True)
        return 1
    shutil.rmtree(root, ignore_errors=True)
    print("velkor-desktop: alles in Ordnung")
    return 0


if __name__ == "__main__":
    sys.exit(main())
