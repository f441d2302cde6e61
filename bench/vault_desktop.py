#!/usr/bin/env python3
"""The vault once in the desktop program under Xvfb: an installation that requires a
master password, the owner signs in in the program's web view, sets the vault up
(Argon2id as WebAssembly in WebKitGTK), and after each reload opens the lock screen
with the master password. Prints the waits a person sees: set-up, and unlock (median),
beside native libsodium's derivation at the same parameters.

    python3 bench/vault_desktop.py build/desktop/velkor-desktop build/server/velkor-server [runs]
"""
import json
import os
import queue
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

MASTER = "Silberne Brücke über dem Fjord 7"
OWNER = {"email": "tresor@nordlicht.example", "password": "Kupfer-Lampe-2026"}

# Helpers in the page: find by visible text, fill React inputs, click, wait.
HELPERS = """
window.vk = {
  text: (t) => document.body.innerText.includes(t),
  wait: async (cond, ms = 30000) => { const end = Date.now() + ms; while (Date.now() < end) { if (cond()) return true; await new Promise((r) => setTimeout(r, 20)); } return false; },
  field: (label) => { const l = [...document.querySelectorAll('label')].find((x) => x.textContent.trim() === label); return l && document.getElementById(l.htmlFor); },
  fill: (label, value) => { const el = vk.field(label); Object.getOwnPropertyDescriptor(Object.getPrototypeOf(el), 'value').set.call(el, value); el.dispatchEvent(new Event('input', { bubbles: true })); },
  click: (name) => [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === name).click(),
};
return true;
"""


class Program:
    def __init__(self, binary, env):
        self.proc = subprocess.Popen(["xvfb-run", "-a", binary], env=env, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.lines = queue.Queue()
        threading.Thread(target=lambda: [self.lines.put(l) for l in self.proc.stdout], daemon=True).start()

    def run(self, body, timeout=90):
        self.proc.stdin.write(body.replace("\n", " ") + "\n")
        self.proc.stdin.flush()
        deadline = time.time() + timeout
        while True:
            line = self.lines.get(timeout=max(0.1, deadline - time.time())).strip()
            if line.startswith("{"):
                answer = json.loads(line)
                if "fehler" in answer:
                    raise AssertionError("Skriptfehler: " + answer["fehler"])
                return answer["wert"]


def native_ms():
    root = tempfile.mkdtemp()
    try:
        src = os.path.join(root, "a.c")
        with open(src, "w") as f:
            f.write('#include <sodium.h>\n#include <stdio.h>\n#include <time.h>\nint main(void){unsigned char o[64],s[16]={0};'
                    'struct timespec a,b;if(sodium_init()<0)return 1;clock_gettime(CLOCK_MONOTONIC,&a);'
                    'if(crypto_pwhash(o,64,"x",1,s,3,65536ull*1024,crypto_pwhash_ALG_ARGON2ID13))return 2;clock_gettime(CLOCK_MONOTONIC,&b);'
                    'printf("%f\\n",(b.tv_sec-a.tv_sec)*1e3+(b.tv_nsec-a.tv_nsec)/1e6);return 0;}\n')
        subprocess.run(["cc", "-O2", src, "-o", os.path.join(root, "a"), "-lsodium"], check=True)
        times = sorted(float(subprocess.run([os.path.join(root, "a")], capture_output=True, text=True).stdout) for _ in range(3))
        return times[1]
    finally:
        shutil.rmtree(root, ignore_errors=True)


def main():
    desktop, server_bin = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    root = tempfile.mkdtemp(prefix="velkor-tresor-desktop-")
    env = {k: v for k, v in os.environ.items() if not k.startswith(("XDG_", "VELKOR_", "DBUS_", "DISPLAY", "WAYLAND"))}
    env.update(HOME=root, XDG_RUNTIME_DIR=root, NO_AT_BRIDGE="1", VELKOR_DESKTOP_TESTKANAL="1")
    server = subprocess.Popen([server_bin, "--data", os.path.join(root, "daten")], text=True, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, env=dict(env, VELKOR_PORT="0", VELKOR_TRESOR="pflicht"))
    program = None
    try:
        out = ""
        while not (re.search(r"^Velkor läuft: (\S+)$", out, re.M) and "einladung=" in out):
            out += server.stdout.readline()
        url = re.search(r"^Velkor läuft: (\S+)$", out, re.M).group(1)
        apikey = re.search(r"^Öffentlicher Schlüssel \(apikey\): (\S+)$", out, re.M).group(1)
        token = re.search(r"einladung=(\S+)", out).group(1)
        body = json.dumps({"action": "annehmen", "token": token, "passwort": OWNER["password"], "name": "Tilda",
                           "email": OWNER["email"]}).encode()
        urllib.request.urlopen(urllib.request.Request(url + "/functions/v1/einladung", data=body, headers={
            "apikey": apikey, "content-type": "application/json"}), timeout=10)

        program = Program(desktop, dict(env, VELKOR_SERVER_URL=url))
        program.run(HELPERS)
        assert program.run("return vk.wait(() => vk.text('Anmelden') && vk.field('E-Mail'));"), "keine Anmeldung"
        program.run(f"vk.fill('E-Mail', {json.dumps(OWNER['email'])}); vk.fill('Passwort', {json.dumps(OWNER['password'])});"
                    " vk.click('Anmelden'); return true;")
        assert program.run("return vk.wait(() => vk.text('Master-Passwort festlegen'));"), "kein Einrichten"
        setup_ms = program.run(f"vk.fill('Master-Passwort', {json.dumps(MASTER)}); await new Promise((r) => setTimeout(r, 1500));"
                               " const t = performance.now(); vk.click('Sicherheit einrichten');"
                               " const ok = await vk.wait(() => vk.text('Sicherheit eingerichtet'), 60000);"
                               " return ok ? performance.now() - t - 0 : -1;")
        assert setup_ms > 0, "Einrichten ohne Ergebnis"
        program.run("vk.click('Ich habe sie gesichert'); return true;")
        unlock = []
        for _ in range(runs):
            program.run("setTimeout(() => location.reload(), 50); return true;")
            time.sleep(2)
            program.run(HELPERS)
            assert program.run("return vk.wait(() => vk.text('Die Seite wurde neu geladen — der Schlüssel lebt nur im"
                               " Arbeitsspeicher.') && vk.field('Master-Passwort'));"), "kein Sperrbildschirm"
            ms = program.run(f"vk.fill('Master-Passwort', {json.dumps(MASTER)}); await new Promise((r) => setTimeout(r, 50));"
                             " const t = performance.now(); vk.click('Öffnen');"
                             " const ok = await vk.wait(() => !vk.text('Gesperrt'), 60000);"
                             " return ok ? performance.now() - t : -1;")
            assert ms > 0, "nicht geöffnet"
            unlock.append(ms)
        native = native_ms()
        med = sorted(unlock)[len(unlock) // 2]
        print(f"Desktop-Programm (WebKitGTK): Einrichten {setup_ms:.0f} ms (Argon2id + zehn Codes + Aufruf),"
              f" Öffnen Median {med:.0f} ms aus {runs} ({', '.join(f'{u:.0f}' for u in unlock)})")
        print(f"libsodium nativ (Ableitung allein): {native:.0f} ms; Öffnen im Programm = {med / native:.2f} × nativ")
    finally:
        if program:
            program.proc.kill()
        server.kill()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
