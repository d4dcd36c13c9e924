"""quillo-gallery in a real window under Xvfb: a click on the push button
and text typed into an edit box show in the next snapshot, and turning the
window to landscape re-lays the dialog out from its landscape template."""

import os
import shutil
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import quillo_script  # noqa: E402
from png_reader import read_png  # noqa: E402

SCALE = 2


def wait_for(condition, timeout=15.0, what="condition"):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError(f"timed out waiting for {what}")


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

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()


@unittest.skipUnless(shutil.which("Xvfb") and shutil.which("xdotool"), "needs Xvfb and xdotool")
class GalleryWindowTest(quillo_script.HomeTestCase):
    def setUp(self):
        super().setUp()
        self.xvfb = Xvfb()
        self.addCleanup(self.xvfb.stop)
        self.env["DISPLAY"] = self.xvfb.display
        self.env.pop("QUILLO_HEADLESS", None)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.snapshot_file = os.path.join(self.home, "screen.png")
        gallery = os.path.join(quillo_script.build_dir(), "tools", "quillo-gallery")
        self.gallery = subprocess.Popen([gallery, "--scale", str(SCALE), "--snapshot-on-key", self.snapshot_file], env=self.env,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.addCleanup(self.stop_gallery)
        self.window = wait_for(lambda: self.xdotool("search", "--name", "Quillo Gallery", check=False).split(), what="the window")[0]
        self.xdotool("windowfocus", "--sync", self.window)

    def stop_gallery(self):
        if self.gallery.poll() is None:
            self.gallery.kill()
            self.gallery.wait()
        self.gallery.stdout.close()
        self.gallery.stderr.close()

    def xdotool(self, *args, check=True):
        result = subprocess.run(["xdotool", *args], capture_output=True, text=True, env=self.env, timeout=30)
        if check:
            self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout

    def snapshot(self):
        """F12 makes the gallery write its screen and its window list."""
        for name in (self.snapshot_file, self.snapshot_file + ".txt"):
            if os.path.exists(name):
                os.remove(name)
        self.xdotool("key", "F12")
        wait_for(lambda: os.path.exists(self.snapshot_file), what="the snapshot")
        with open(self.snapshot_file + ".txt", encoding="utf-8") as f:
            controls = {}
            for line in f.read().splitlines():
                depth, cls, ident, text, x, y, w, h, visible, enabled, focus = line.split("\t")
                if depth == "1":
                    controls[int(ident)] = {"class": cls, "text": text, "rect": (int(x), int(y), int(w), int(h))}
        return read_png(self.snapshot_file), controls

    def click(self, rect):
        x, y, w, h = rect
        self.xdotool("mousemove", "--window", self.window, str((x + w // 2) * SCALE), str((y + h // 2) * SCALE), "click", "1")

    @staticmethod
    def region(image, rect):
        _, _, rows = image
        x, y, w, h = rect
        return [row[x:x + w] for row in rows[y:y + h]]

    def test_click_type_and_turn_to_landscape(self):
        first, controls = self.snapshot()
        self.assertEqual(first[:2], (240, 320))
        self.assertEqual(controls[100]["text"], "Ready")
        label = controls[100]["rect"]

        self.click(controls[110]["rect"])  # the push button
        wait_for(lambda: self.snapshot()[1][100]["text"] == "Push clicked 1 time", what="the label to change")
        clicked, _ = self.snapshot()
        self.assertNotEqual(self.region(clicked, label), self.region(first, label), "the label's pixels changed")

        edit = controls[120]["rect"]
        self.click(edit)
        self.xdotool("type", "--delay", "30", "hello")
        typed, after = wait_for(lambda: (lambda s: s if s[1][120]["text"] == "hello" else None)(self.snapshot()), what="typed text")
        self.assertEqual(after[100]["text"], "Typed: hello")
        self.assertNotEqual(self.region(typed, edit), self.region(first, edit), "the edit box shows the text")

        self.xdotool("windowsize", self.window, str(320 * SCALE), str(240 * SCALE))
        landscape, turned = wait_for(lambda: (lambda s: s if s[0][:2] == (320, 240) else None)(self.snapshot()), what="landscape")
        self.assertEqual(turned[131]["text"], "Landscape layout", "labels follow the landscape template")
        self.assertNotEqual(turned[204]["rect"], controls[204]["rect"], "the swatch moved to its landscape place")
        self.assertGreater(turned[204]["rect"][0], 160, "in the right-hand column")
        self.assertEqual(turned[120]["text"], "hello", "the same window, re-laid out, keeps its contents")
        x, y, _, _ = turned[204]["rect"]
        self.assertEqual(landscape[2][y + 5][x + 5], (0, 39, 68), "and is painted there")

        # Closing the window ends the program normally.
        self.gallery.send_signal(signal.SIGTERM)
        self.assertEqual(self.gallery.wait(timeout=20), 0)


if __name__ == "__main__":
    quillo_script.main()
