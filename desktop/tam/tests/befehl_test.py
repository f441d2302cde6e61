#!/usr/bin/env python3
"""The folder commands through `velkor-desktop --befehl`, one process per call: the root
set by one call is read from rechner.json by the next, the gate opens with a session
file and its local key, and the index commands read the folder in their own process."""
import datetime
import json
import os
import pwd
import socket
import subprocess
import sys
import tempfile

failures = []


def check(what, got, want):
    if got != want:
        failures.append(f"{what}: {got!r} != {want!r}")


def main():
    binary = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as home:
        env = {k: v for k, v in os.environ.items() if not k.startswith(("XDG_", "VELKOR_"))}
        env["HOME"] = home

        def befehl(name, args=None):
            p = subprocess.run([binary, "--befehl", name, json.dumps(args or {})], env=env, timeout=60,
                               capture_output=True, text=True)
            return (p.returncode, json.loads(p.stdout) if p.returncode == 0 else p.stderr.strip())

        root = os.path.join(home, "Meine Ablage", "TAM")
        os.makedirs(os.path.join(root, "00-ZENTRALE"))
        os.makedirs(os.path.join(root, "40-SHOPS", "laden"))
        with open(os.path.join(root, "START-HIER.md"), "w") as f:
            f.write("# Start\n")
        with open(os.path.join(root, "40-SHOPS", "laden", "notiz.md"), "w") as f:
            f.write("Größe\nRECHNUNG 2026 für Müller\n")

        check("leer", befehl("tam_rechner_lesen"),
              (0, {"tam_wurzel": None, "gesetzt_am": None, "rechner": None, "fassung": 0}))
        check("nicht eingerichtet", befehl("tam_stand"), (0, {"zustand": "NichtEingerichtet"}))
        check("suchen", befehl("tam_ordner_suchen"),
              (0, [{"pfad": root, "erkannt_ueber": "START-HIER.md, 00-ZENTRALE, 40-SHOPS"}]))
        check("setzen", befehl("tam_ordner_setzen", {"eingabe": f' "{root}/40-SHOPS/laden/notiz.md" '}), (0, root))
        code, settings = befehl("tam_rechner_lesen")
        check("gemerkt", (code, settings["tam_wurzel"], settings["fassung"]), (0, root, 1))
        check("zu", befehl("tam_baum", {"unter": None}), (0, []))
        check("zu: bauen", befehl("tam_index_bauen"), (1, "Für diesen Rechner und Benutzer ist keine Sitzung offen."))

        identity = f"{socket.gethostname()}-{pwd.getpwuid(os.geteuid()).pw_name}.json"
        sessions = os.path.join(root, "00-ZENTRALE", "schleuse", "sitzungen")
        os.makedirs(sessions)
        until = datetime.datetime.now(datetime.timezone.utc) + datetime.timedelta(minutes=95)
        with open(os.path.join(sessions, identity), "w") as f:
            json.dump({"gueltig-bis": until.strftime("%Y-%m-%dT%H:%M:%SZ"), "kennung": "Test"}, f)
        check("fremder Rechner", befehl("tam_schleuse")[1]["grund"],
              "Die Sitzung gehört zu einem anderen Rechner — hier fehlt der örtliche Schlüssel.")
        keys = os.path.join(home, ".local", "share", "TAM-Schleuse")
        os.makedirs(keys)
        open(os.path.join(keys, identity), "w").close()
        code, gate = befehl("tam_schleuse")
        check("offen", (code, gate["offen"], gate["kennung"], gate["rest_minuten"] in (94, 95)), (0, True, "Test", True))

        code, state = befehl("tam_stand")
        check("bereit", (code, state["zustand"], state["wurzel"], state["dateien"]), (0, "Bereit", root, 3))
        check("baum", [e["schluessel"] for e in befehl("tam_baum", {"unter": "40-SHOPS/laden"})[1]],
              ["40-SHOPS/laden/notiz.md"])
        check("zuletzt", len(befehl("tam_zuletzt_geaendert", {"anzahl": 1})[1]), 1)
        check("volltext", befehl("tam_suchen", {"text": "rechnung", "volltext": True}),
              (0, [{"schluessel": "40-SHOPS/laden/notiz.md", "name": "notiz.md", "bereich": "40-SHOPS", "zeile": 2,
                    "vorher": "", "treffer": "RECHNUNG", "nachher": " 2026 für Müller"}]))
        check("bauen", befehl("tam_index_bauen"), (0, None))
        check("Argument", befehl("tam_suchen", {"text": "ab"}), (1, "Für „tam_suchen“ fehlt das Argument „volltext“."))

        os.rename(root, root + "-verschoben")
        check("verschoben", befehl("tam_stand"), (0, {"zustand": "WurzelUnerreichbar", "zuletzt_hier": root}))
        check("verschoben: suchen", befehl("tam_suchen", {"text": "ab", "volltext": False}),
              (1, "Der TAM-Ordner ist gerade nicht erreichbar."))

    for f in failures:
        print("FEHLER", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
