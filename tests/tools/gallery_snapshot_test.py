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

    def test_bad_usage_and_unwritable_file(self):
        env = dict(self.env)
        env.pop("DISPLAY", None)
        self.assertEqual(subprocess.run([gallery_path(), "--bogus"], capture_output=True, env=env).returncode, 2)
        self.assertEqual(subprocess.run([gallery_path(), "--landscape"], capture_output=True, env=env).returncode, 2)
        missing = os.path.join(self.home, "no", "such", "folder", "x.png")
        result = subprocess.run([gallery_path(), "--snapshot", missing], capture_output=True, text=True, env=env, timeout=60)
        self.assertEqual(result.returncode, 1)
        self.assertIn("cannot write", result.stderr)


if __name__ == "__main__":
    quillo_script.main()
