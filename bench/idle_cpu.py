"""Processor time of idle programs over a few seconds (from /proc/PID/stat):
the idle loop headless, the idle loop in a real window under Xvfb, and
quillo-gallery under Xvfb (whose counter ticks once a second).
Usage: /usr/bin/python3 bench/idle_cpu.py BUILD_DIR [SECONDS]"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime


def measure(command, env, seconds, wait_for_line=False):
    process = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        if wait_for_line:
            process.stdout.readline()
        time.sleep(1.0)  # start-up is not idling
        before = cpu_ticks(process.pid)
        start = time.monotonic()
        time.sleep(seconds)
        used = cpu_ticks(process.pid) - before
        elapsed = time.monotonic() - start
    finally:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
    hz = os.sysconf("SC_CLK_TCK")
    return used / hz, elapsed


def main():
    build = os.path.abspath(sys.argv[1])
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 5.0
    home = tempfile.mkdtemp(prefix="quillo-idle-")
    env = dict(os.environ, QUILLO_HOME=home)
    idle = os.path.join(build, "bench", "quillo_idle_loop")
    gallery = os.path.join(build, "tools", "quillo-gallery")
    headless = dict(env, QUILLO_HEADLESS="1")
    cpu, elapsed = measure([idle], headless, seconds, wait_for_line=True)
    print(f"idle loop, headless:         {cpu:.3f} s of processor time in {elapsed:.1f} s ({100 * cpu / elapsed:.2f} %)")
    if shutil.which("Xvfb"):
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                                pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            display = ":" + pipe.readline().strip()
        try:
            shown = dict(env, DISPLAY=display)
            shown.pop("QUILLO_HEADLESS", None)
            cpu, elapsed = measure([idle], shown, seconds, wait_for_line=True)
            print(f"idle loop, window (Xvfb):    {cpu:.3f} s of processor time in {elapsed:.1f} s ({100 * cpu / elapsed:.2f} %)")
            cpu, elapsed = measure([gallery], shown, seconds)
            print(f"gallery, 1 Hz counter (Xvfb): {cpu:.3f} s of processor time in {elapsed:.1f} s ({100 * cpu / elapsed:.2f} %)")
        finally:
            xvfb.terminate()
            xvfb.wait()
    shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
