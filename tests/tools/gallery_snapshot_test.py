"""quillo-gallery --snapshot renders the gallery with no display at all."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import quillo_script  # noqa: E402
from png_reader import read_png  # noqa: E402


def gallery_path():
    return os.path.join(quillo_script.build_dir(), "tools", "quillo-gallery")


class GallerySnapshotTest(quillo_script.HomeTestCase):
    def snapshot(self, *extra):
        env = {k: v for k, v in self.env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QUILLO_HEADLESS")}
        out = os.path.join(self.home, "gallery.png")
        result = subprocess.run([gallery_path(), "--snapshot", out, *extra], capture_output=True, text=True, timeout=60, env=env)
        self.assertEqual(result.returncode, 0, result.stderr)
        return read_png(out)

    def test_help_says_what_it_is_and_exits_0(self):
        env = {k: v for k, v in self.env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        for flag in ("--help", "-h"):
            result = subprocess.run([gallery_path(), flag], capture_output=True, text=True, timeout=30, env=env)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertIn("developer demo of Quillo's window system", result.stdout)
            self.assertIn("--snapshot FILE.png", result.stdout)
        result = subprocess.run([gallery_path(), "--bogus"], capture_output=True, text=True, timeout=30, env=env)
        self.assertEqual(result.returncode, 2)
        self.assertIn("usage: quillo-gallery", result.stderr)

    def test_portrait_and_landscape_screens(self):
        width, height, rows = self.snapshot()
        self.assertEqual((width, height), (240, 320))
        bar = rows[height - 5][5]
        self.assertEqual(bar, (34, 44, 60), "the soft-key menu bar runs along the bottom")
        self.assertEqual(rows[5][200], (255, 255, 255), "the dialog's white background")

        width, height, rows = self.snapshot("--landscape")
        self.assertEqual((width, height), (320, 240))
        self.assertEqual(rows[height - 5][5], (34, 44, 60))

    def test_the_owner_drawn_button_and_the_swatch_are_painted(self):
        _, _, rows = self.snapshot()
        # Owner-drawn button: dialog units (40, 16)-(72, 30), drawn blue.
        self.assertEqual(rows[30][75], (30, 90, 180))
        # The self-painted swatch (4, 154)-(102, 176), its first band dark blue.
        self.assertEqual(rows[262][15], (0, 39, 68))

    def test_the_custom_controls_page(self):
        _, _, rows = self.snapshot("--controls")

        def region(du_left, du_top, du_width, du_height, margin=3):
            """The pixels of a dialog-unit rectangle, less a margin."""
            left, top = du_left * 6 // 4 + margin, du_top * 13 // 8 + margin
            right, bottom = (du_left + du_width) * 6 // 4 - margin, (du_top + du_height) * 13 // 8 - margin
            return [row[left:right] for row in rows[top:bottom]]

        def has(pixels, colour):
            return any(colour in row for row in pixels)

        green, red = (0, 255, 0), (255, 0, 0)
        # The meter (4, 4, 152, 12) shows -6 dB above and +9 dB below: LED bars, red only below.
        upper, lower = region(4, 4, 152, 6), region(4, 10, 152, 6)
        self.assertTrue(has(upper, green) and not has(upper, red), "the first channel stays below 0 dB")
        self.assertTrue(has(lower, green) and has(lower, red), "the second channel reaches into the red")
        # The slider (4, 20, 92, 10) at -10 dB: its left part in green.
        self.assertTrue(has(region(4, 20, 30, 10), (153, 204, 102)))
        # The empty edit box (4, 34, 74, 12) shows its prompt in grey.
        edit = region(4, 34, 74, 12)
        self.assertEqual(min(min(p) for row in edit for p in row), 0x75)
        # The status list (4, 50, 152, 62): dark blue, with a highlighted entry.
        status = region(4, 50, 152, 62)
        self.assertTrue(has(status, (0, 39, 68)))
        self.assertTrue(any(r > g + 100 for row in status for (r, g, b) in row), "a red line of text")
        # The favourites list (4, 116, 84, 46) with both icons; the stretched tile (92, 132, 64, 14).
        favorites = region(4, 116, 84, 46)
        self.assertTrue(has(favorites, (224, 160, 32)) and has(favorites, (48, 112, 208)))
        self.assertTrue(has(region(92, 132, 64, 14), red))

        _, _, rows = self.snapshot("--controls", "--landscape")
        self.assertTrue(has(region(4, 50, 130, 68), (0, 39, 68)), "the landscape page has the status list on the left")
        self.assertTrue(has(region(4, 10, 205, 6), red))

    def test_bad_usage_and_unwritable_file(self):
        env = dict(self.env)
        env.pop("DISPLAY", None)
        self.assertEqual(subprocess.run([gallery_path(), "--bogus"], capture_output=True, env=env).returncode, 2)
        self.assertEqual(subprocess.run([gallery_path(), "--landscape"], capture_output=True, env=env).returncode, 2)
        missing = os.path.join(self.home, "no", "such", "folder", "x.png")
        result = subprocess.run([gallery_path(), "--snapshot", missing], capture_output=True, text=True, env=env, timeout=60)
        self.assertEqual(result.returncode, 1)
        self.assertIn("cannot write", result.stderr)

    def test_without_a_display_it_says_so_and_exits(self):
        env = {k: v for k, v in self.env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QUILLO_HEADLESS")}
        result = subprocess.run([gallery_path()], capture_output=True, text=True, env=env, timeout=2)
        self.assertEqual(result.returncode, 1)
        lines = result.stderr.splitlines()
        self.assertEqual(len(lines), 1, result.stderr)
        self.assertIn("DISPLAY", lines[0])

        env["DISPLAY"] = ":97"  # no server there
        result = subprocess.run([gallery_path()], capture_output=True, text=True, env=env, timeout=5)
        self.assertEqual(result.returncode, 1)
        self.assertIn(":97", result.stderr)
        self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)


if __name__ == "__main__":
    quillo_script.main()
