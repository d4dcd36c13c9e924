"""quillo-gallery in a real window under Xvfb: a click on the push button
and text typed into an edit box show in the next snapshot, and turning the
window to landscape re-lays the dialog out from its landscape template. The
menu works from the keyboard and not while a message box is up; text goes
both ways between an edit and xclip. On
the custom-controls page the meter moves, the status list fills from a
timer and a worker thread, the slider follows a drag, and an edit box shows
its prompt until the user types."""

import os
import re
import shutil
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import quillo_script  # noqa: E402
from png_reader import read_png  # noqa: E402
from xvfb import XvfbDisplay, wait_for  # noqa: E402

SCALE = 2


class GalleryFixture(XvfbDisplay, quillo_script.HomeTestCase):
    """The gallery running in Xvfb, started with `extra_args`."""
    extra_args = ()

    def setUp(self):
        super().setUp()
        self.start_display()
        self.snapshot_file = os.path.join(self.home, "screen.png")
        gallery = os.path.join(quillo_script.build_dir(), "tools", "quillo-gallery")
        self.gallery = subprocess.Popen([gallery, "--scale", str(SCALE), "--snapshot-on-key", self.snapshot_file, *self.extra_args],
                                        env=self.env,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.addCleanup(self.stop_gallery)
        self.window = wait_for(self.find_window, timeout=30, what="the window")[0]
        self.xdotool("windowfocus", "--sync", self.window)

    def find_window(self):
        if self.gallery.poll() is not None:
            raise AssertionError(f"the gallery ended with {self.gallery.returncode}: {self.gallery.stderr.read()}")
        return self.xdotool("search", "--name", "Quillo Gallery|Custom controls", check=False).split()

    def stop_gallery(self):
        if self.gallery.poll() is None:
            self.gallery.kill()
            self.gallery.wait()
        self.gallery.stdout.close()
        self.gallery.stderr.close()

    def snapshot(self, title="Quillo Gallery"):
        """F12 makes the gallery write its screen and its window list; the
        controls are those of the top-level window with that title."""
        for name in (self.snapshot_file, self.snapshot_file + ".txt"):
            if os.path.exists(name):
                os.remove(name)
        self.xdotool("key", "F12")
        wait_for(lambda: os.path.exists(self.snapshot_file), what="the snapshot")
        with open(self.snapshot_file + ".txt", encoding="utf-8") as f:
            self.tops = []
            for line in f.read().splitlines():
                depth, cls, ident, text, x, y, w, h, visible, enabled, focus = line.split("\t")
                if depth == "0":
                    self.tops.append({"class": cls, "text": text, "visible": visible == "1", "focus": focus == "1", "controls": {}})
                else:
                    self.tops[-1]["focus"] |= focus == "1"
                    if depth == "1":
                        self.tops[-1]["controls"][int(ident)] = {"class": cls, "text": text, "rect": (int(x), int(y), int(w), int(h))}
        controls = {}
        for top in self.tops:
            if top["text"] == title:
                controls.update(top["controls"])
        return read_png(self.snapshot_file), controls

    def gallery_top(self):
        """The gallery's own window in the last snapshot: the one with the status label."""
        return next(t for t in self.tops if 100 in t["controls"])

    def message_boxes(self):
        """Visible dialogs of the last snapshot with an OK button and no status label."""
        return [t for t in self.tops if t["visible"] and t["class"] == "dialog" and 1 in t["controls"] and 100 not in t["controls"]]

    def click(self, rect):
        x, y, w, h = rect
        self.xdotool("mousemove", "--window", self.window, str((x + w // 2) * SCALE), str((y + h // 2) * SCALE), "click", "1")

    @staticmethod
    def region(image, rect):
        _, _, rows = image
        x, y, w, h = rect
        return [row[x:x + w] for row in rows[y:y + h]]



@unittest.skipUnless(shutil.which("Xvfb") and shutil.which("xdotool"), "needs Xvfb and xdotool")
class GalleryWindowTest(GalleryFixture):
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


@unittest.skipUnless(shutil.which("Xvfb") and shutil.which("xdotool"), "needs Xvfb and xdotool")
class GalleryKeyboardTest(GalleryFixture):
    def test_menu_by_keyboard_opens_and_closes_the_message_box(self):
        self.snapshot()
        self.assertEqual(self.message_boxes(), [])
        # Alt alone opens "Gallery" on "Say hello"; Down twice passes the separator to "Message box...".
        self.xdotool("key", "--delay", "80", "alt", "Down", "Down", "Return")
        wait_for(lambda: self.snapshot() and len(self.message_boxes()) == 1, what="the message box")
        self.assertEqual(self.snapshot()[1][100]["text"], "Ready", "no key reached the dialog behind the menu")

        # With the box open the bar ignores clicks and Alt (the box has no bar of its own).
        self.xdotool("mousemove", "--window", self.window, str(10 * SCALE), str(310 * SCALE), "click", "1")
        self.xdotool("key", "--delay", "80", "alt")
        time.sleep(0.5)
        self.snapshot()
        self.assertEqual(len(self.message_boxes()), 1, "no second box")
        self.assertFalse(any(t["class"] == "popupmenu" and t["visible"] for t in self.tops), "no popup over the box")

        self.xdotool("key", "Escape")
        wait_for(lambda: self.snapshot()[1][100]["text"] == "Message box: Cancel", what="the answer")
        self.assertEqual(self.message_boxes(), [])
        self.assertTrue(self.gallery_top()["focus"], "the gallery window has the focus again")

        # And it still answers the keyboard: the menu opens again.
        self.xdotool("key", "--delay", "80", "F10", "Return")
        wait_for(lambda: self.snapshot()[1][100]["text"] == "Hello from the menu", what="the first command by F10")

        self.gallery.send_signal(signal.SIGTERM)
        self.assertEqual(self.gallery.wait(timeout=20), 0)


@unittest.skipUnless(shutil.which("Xvfb") and shutil.which("xdotool") and shutil.which("xclip"), "needs Xvfb, xdotool and xclip")
class GalleryClipboardTest(GalleryFixture):
    def xclip_in(self, text):
        # xclip keeps serving the selection from a child of its own until another program takes it.
        subprocess.run(["xclip", "-selection", "clipboard", "-i"], input=text, text=True, env=self.env, check=True, timeout=30,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def xclip_out(self):
        result = subprocess.run(["xclip", "-selection", "clipboard", "-o"], capture_output=True, text=True, env=self.env, timeout=30)
        return result.stdout if result.returncode == 0 else None

    def test_text_goes_both_ways_between_xclip_and_an_edit(self):
        _, controls = self.snapshot()
        self.xclip_in("from another program\n")
        self.click(controls[120]["rect"])
        self.xdotool("key", "--delay", "80", "ctrl+a", "ctrl+v")
        wait_for(lambda: self.snapshot()[1][120]["text"] == "from another program ", what="the pasted text (its line break a space)")

        self.xdotool("key", "--delay", "80", "BackSpace", "ctrl+a", "ctrl+c")
        wait_for(lambda: self.xclip_out() == "from another program", what="the copied text in xclip -o")

        self.gallery.send_signal(signal.SIGTERM)
        self.assertEqual(self.gallery.wait(timeout=20), 0)


@unittest.skipUnless(shutil.which("Xvfb") and shutil.which("xdotool"), "needs Xvfb and xdotool")
class ControlsPageTest(GalleryFixture):
    extra_args = ("--controls",)
    PAGE = "Custom controls"

    def page(self):
        return self.snapshot(self.PAGE)

    def feed_counts(self):
        match = re.match(r"Status entries: timer (\d+), worker (\d+)", self.page()[1][155]["text"])
        return (int(match.group(1)), int(match.group(2))) if match else (0, 0)

    @staticmethod
    def darkest(image, rect):
        x, y, w, h = rect
        return min(min(p) for row in GalleryFixture.region(image, (x + 3, y + 3, w - 6, h - 6)) for p in row)

    def test_meter_status_list_slider_and_prompt(self):
        first, controls = self.page()
        meter, status, slider = controls[102]["rect"], controls[204]["rect"], controls[203]["rect"]
        prompted, plain = controls[151]["rect"], controls[152]["rect"]

        # The empty edit box shows its prompt in grey, and reads as empty.
        self.assertEqual(controls[151]["text"], "")
        self.assertEqual(self.darkest(first, prompted), 0x75)

        # The meter follows a moving level.
        wait_for(lambda: self.region(self.page()[0], meter) != self.region(first, meter), what="the meter to move")

        # The status list fills from the timer and from the worker thread.
        wait_for(lambda: (lambda t, w: t >= 2 and w >= 4)(*self.feed_counts()), timeout=20, what="entries from both feeds")
        filled, _ = self.page()
        self.assertNotEqual(self.region(filled, status), self.region(first, status))

        # Dragging the thumb to the far left sets -36 dB.
        x, y, w, h = slider
        thumb = x + (-10 + 36) * (w - 1) // 48
        middle = (y + h // 2) * SCALE
        self.xdotool("mousemove", "--window", self.window, str(thumb * SCALE + 1), str(middle))
        self.xdotool("mousedown", "1")
        self.xdotool("mousemove", "--window", self.window, str((thumb - 30) * SCALE), str(middle))
        self.xdotool("mousemove", "--window", self.window, "0", str(middle))
        self.xdotool("mouseup", "1")
        wait_for(lambda: self.page()[1][150]["text"] == "Volume: -36 dB", what="the slider's label")

        # Typing replaces the prompt; leaving the box keeps the text.
        self.click(prompted)
        self.xdotool("type", "--delay", "30", "bob")
        wait_for(lambda: self.page()[1][151]["text"] == "bob", what="typed text")
        self.click(plain)
        typed, after = self.page()
        self.assertEqual(after[151]["text"], "bob")
        self.assertLess(self.darkest(typed, prompted), 0x40, "real text is dark")

        self.gallery.send_signal(signal.SIGTERM)
        self.assertEqual(self.gallery.wait(timeout=20), 0)


if __name__ == "__main__":
    quillo_script.main()
