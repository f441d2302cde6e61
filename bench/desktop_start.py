#!/usr/bin/env python3
"""Start-up of the desktop program under Xvfb: time from starting the process to the
first paint of the embedded interface (load finished, then two animation frames), and
the resident memory of the program with its web processes once the interface is shown.
The first run is the cold one (fresh profile and cache folders); later runs reuse them.

    python3 bench/desktop_start.py build/desktop/velkor-desktop [runs]
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

FIRST_PAINT = ("await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));"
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
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                            pass_fds=[write_fd], stderr=subprocess.DEVNULL)
    os.close(write_fd)
    display = ":" + os.read(read_fd, 16).decode().strip()
    root = tempfile.mkdtemp(prefix="velkor-desktop-bench-")
    env = {k: v for k, v in os.environ.items() if not k.startswith(("XDG_", "DBUS_", "WAYLAND"))}
    env.update(DISPLAY=display, HOME=root, XDG_RUNTIME_DIR=root, NO_AT_BRIDGE="1", VELKOR_DESKTOP_TESTKANAL="1")
    times, memory = [], None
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
                print(f"erste Antwort: {line.strip()}")
            time.sleep(1.0)
            memory = memory_kib(p.pid)
            p.kill()
            p.wait()
            time.sleep(0.3)
    finally:
        xvfb.kill()
        shutil.rmtree(root, ignore_errors=True)
    warm = sorted(times[1:]) or times
    print(f"Start bis zum ersten Bild: kalt {times[0]:.0f} ms, warm Median {warm[len(warm) // 2]:.0f} ms "
          f"(min {min(warm):.0f}, max {max(warm):.0f}, {len(times)} Läufe)")
    print(f"Speicher mit geladener Oberfläche: RSS {memory[0] / 1024:.0f} MiB, PSS {memory[1] / 1024:.0f} MiB "
          "(RSS/PSS je Prozess: " + ", ".join(memory[2]) + ")")


if __name__ == "__main__":
    main()
