"""quillo's start and idle costs: the time from starting the process to its
window being shown under Xvfb, the time a second start takes to hand over
and exit, the resident memory of the idle main window, and the processor
time it uses while idle with nothing pending (goals: start < 150 ms,
<= 20 MB resident, no processor time while idle).
Usage: /usr/bin/python3 bench/quillo_start.py BUILD_DIR [RUNS]"""

import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def resident_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def stop(process):
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(timeout=20)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def start_xvfb():
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        return xvfb, ":" + pipe.readline().strip()


def time_to_window(quillo, env):
    """Seconds from the start of quillo until xdotool sees its window shown
    (asked every few milliseconds; one question costs a few milliseconds too)."""
    started = time.monotonic()
    process = subprocess.Popen([quillo], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    while time.monotonic() - started < 30:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Quillo$"], env=env,
                               capture_output=True, text=True)
        if found.stdout.strip():
            return time.monotonic() - started, process
    raise RuntimeError("no window")


def main():
    build = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    quillo = os.path.join(build, "app", "quillo")
    base = dict(os.environ)
    base.pop("WAYLAND_DISPLAY", None)
    base.pop("QUILLO_HEADLESS", None)
    hz = os.sysconf("SC_CLK_TCK")
    if shutil.which("Xvfb") and shutil.which("xdotool"):
        xvfb, display = start_xvfb()
        try:
            starts, seconds, residents, idle = [], [], [], []
            for _ in range(runs):
                home = tempfile.mkdtemp(prefix="quillo-bench-")
                env = dict(base, QUILLO_HOME=home, DISPLAY=display)
                elapsed, process = time_to_window(quillo, env)
                starts.append(elapsed)
                time.sleep(1.0)
                began = time.monotonic()
                second = subprocess.run([quillo], env=env, capture_output=True)
                seconds.append(time.monotonic() - began)
                assert second.returncode == 0
                time.sleep(1.0)
                before = cpu_ticks(process.pid)
                time.sleep(3.0)
                idle.append((cpu_ticks(process.pid) - before) / hz)
                residents.append(resident_kb(process.pid))
                stop(process)
                shutil.rmtree(home, True)
            print(f"start to shown window (Xvfb): median {1000 * statistics.median(starts):.0f} ms, "
                  f"min {1000 * min(starts):.0f} ms over {runs} runs")
            print(f"second start, hand-over and exit: median {1000 * statistics.median(seconds):.0f} ms")
            print(f"resident memory, idle window (Xvfb): median {statistics.median(residents) / 1024:.1f} MB")
            print(f"processor time idle for 3 s (Xvfb): max {max(idle):.3f} s")
        finally:
            xvfb.terminate()
            xvfb.wait()
    home = tempfile.mkdtemp(prefix="quillo-bench-")
    env = dict(base, QUILLO_HOME=home, QUILLO_HEADLESS="1")
    process = subprocess.Popen([quillo], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1.5)
    before = cpu_ticks(process.pid)
    time.sleep(3.0)
    used = (cpu_ticks(process.pid) - before) / hz
    print(f"resident memory, idle window (headless): {resident_kb(process.pid) / 1024:.1f} MB")
    print(f"processor time idle for 3 s (headless): {used:.3f} s")
    stop(process)
    shutil.rmtree(home, True)


if __name__ == "__main__":
    main()
