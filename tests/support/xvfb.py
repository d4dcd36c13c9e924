"""An Xvfb server of the test's own: started on a free display number (Xvfb
picks it and writes it to a pipe), stopped at the end of the test; a mixin
that gives a test case one and xdotool on it; and a polling wait."""

import os
import subprocess
import time


class Xvfb:
    def __init__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                                        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            self.process.kill()
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number
        self.wait_until_it_answers()

    def wait_until_it_answers(self, timeout=10.0):
        """The number is written as the server starts listening; a client may
        still be turned away for a moment after it. Waits until one gets in."""
        env = dict(os.environ, DISPLAY=self.display)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            probe = subprocess.run(["xdotool", "getdisplaygeometry"], env=env, capture_output=True, timeout=10)
            if probe.returncode == 0:
                return
            time.sleep(0.05)
        self.stop()
        raise RuntimeError(f"Xvfb on {self.display} accepts no client")

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()


def wait_for(condition, timeout=20.0, what="condition"):
    """The first true value of condition(), polled every 50 ms."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError(f"timed out waiting for {what}")


class XvfbDisplay:
    """For a test case with `env`: start_display() gives the case an Xvfb of
    its own as DISPLAY (nothing headless or Wayland left in `env`), and
    xdotool() runs against it."""

    def start_display(self):
        self.xvfb = Xvfb()
        self.addCleanup(self.xvfb.stop)
        self.env["DISPLAY"] = self.xvfb.display
        for name in ("QUILLO_HEADLESS", "WAYLAND_DISPLAY"):
            self.env.pop(name, None)

    def xdotool(self, *args, check=True):
        result = subprocess.run(["xdotool", *args], capture_output=True, text=True, env=self.env, timeout=30)
        if check:
            self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout
