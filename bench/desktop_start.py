#!/usr/bin/env python3
"""Start-up of the desktop program under Xvfb: time from starting the process to the
first paint of the embedded interface (its first render, then the next frame), and
the resident memory of the program with its web processes once the interface is shown.
The first run is the cold one (fresh profile and cache folders); later runs reuse them.

    python3 bench/desktop_start.py build/desktop/velkor-desktop [build/server/velkor-server] [runs]

With the server binary, a server with an empty data folder runs on a free port for the
measurement, so that the interface gets as far as it does for a real person.
"""
import os
import socket
import urllib.request
import shutil
import subprocess
import sys
import tempfile
import time

# Runs once the page has loaded: waits for the interface's first render, then for the
# frame that shows it.
FIRST_PAINT = ("const root = document.getElementById('root');"
               " for (let i = 0; i < 2000 && root && !root.firstElementChild; i++)"
               " await new Promise((r) => setTimeout(r, 5));"
               " await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));"
               " return document.querySelectorAll('#root *').length\n")


def descendants(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    parent = int(f.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(parent, []).append(int(entry))
            except (OSError, IndexError, ValueError):
                pass
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        out.append(p)
        todo.extend(children.get(p, []))
    return out


def memory_kib(pid):
    """Resident (RSS) and proportional (PSS: shared pages split among their users) memory
    of the program and its web processes, in KiB, with a line per process."""
    rss = pss = 0
    names = []
    for p in descendants(pid):
        try:
            with open(f"/proc/{p}/status") as f:
                fields = dict(line.split(":", 1) for line in f if ":" in line)
            with open(f"/proc/{p}/smaps_rollup") as f:
                rollup = dict(line.split(":", 1) for line in f if ":" in line and not line.startswith("0"))
            r = int(fields.get("VmRSS", "0 kB").split()[0])
            s = int(rollup.get("Pss", "0 kB").split()[0])
            rss += r
            pss += s
            names.append(f"{fields['Name'].strip()} {r // 1024}/{s // 1024} MiB")
        except (OSError, KeyError, ValueError):
            pass
    return rss, pss, names


def main():
    binary = os.path.abspath(sys.argv[1])
    server_binary = next((a for a in sys.argv[2:] if not a.isdigit()), None)
    runs = next((int(a) for a in sys.argv[2:] if a.isdigit()), 5)
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                            pass_fds=[write_fd], stderr=subprocess.DEVNULL)
    os.close(write_fd)
    display = ":" + os.read(read_fd, 16).decode().strip()
    root = tempfile.mkdtemp(prefix="velkor-desktop-bench-")
    env = {k: v for k, v in os.environ.items() if not k.startswith(("XDG_", "DBUS_", "WAYLAND"))}
    env.update(DISPLAY=display, HOME=root, XDG_RUNTIME_DIR=root, NO_AT_BRIDGE="1", VELKOR_DESKTOP_TESTKANAL="1")
    times, memory, server = [], None, None
    if server_binary:
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            port = probe.getsockname()[1]
        os.makedirs(os.path.join(root, "daten"))
        server = subprocess.Popen([os.path.abspath(server_binary), "--data", os.path.join(root, "daten")],
                                  env=dict(env, VELKOR_PORT=str(port)), stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        env["VELKOR_SERVER_URL"] = f"http://127.0.0.1:{port}"
        for _ in range(100):
            try:
                urllib.request.urlopen(env["VELKOR_SERVER_URL"] + "/health", timeout=1)
                break
            except OSError:
                time.sleep(0.1)
    try:
        for run in range(runs):
            start = time.monotonic()
            p = subprocess.Popen([binary], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL, text=True)
            p.stdin.write(FIRST_PAINT)
            p.stdin.flush()
            line = p.stdout.readline()
            times.append((time.monotonic() - start) * 1000)
            if run == 0:
                print(f"Elemente der Oberfläche beim ersten Bild: {line.strip()}")
            time.sleep(1.0)
            memory = memory_kib(p.pid)
            p.kill()
            p.wait()
            time.sleep(0.3)
    finally:
        if server:
            server.kill()
            server.wait()
        xvfb.kill()
        shutil.rmtree(root, ignore_errors=True)
    warm = sorted(times[1:]) or times
    print(f"Start bis zum ersten Bild: kalt {times[0]:.0f} ms, warm Median {warm[len(warm) // 2]:.0f} ms "
          f"(min {min(warm):.0f}, max {max(warm):.0f}, {len(times)} Läufe)")
    print(f"Speicher mit geladener Oberfläche: RSS {memory[0] / 1024:.0f} MiB, PSS {memory[1] / 1024:.0f} MiB "
          "(RSS/PSS je Prozess: " + ", ".join(memory[2]) + ")")


if __name__ == "__main__":
    main()
