"""cmake --install into a scratch prefix: programs, help folder, desktop entry and icons."""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import quillo_script  # noqa: E402

ICON_SIZES = (16, 32, 48, 64, 128, 256)


def png_header(path):
    """(width, height, colour type) from a PNG file's IHDR chunk."""
    with open(path, "rb") as f:
        data = f.read(33)
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        raise ValueError(f"{path} is not a PNG file")
    width, height, _, colour = struct.unpack(">IIBB", data[16:26])
    return width, height, colour


class DesktopInstallTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.prefix = tempfile.mkdtemp(prefix="quillo install ")  # a space, as in many home folders
        result = subprocess.run(["cmake", "--install", quillo_script.build_dir(), "--prefix", cls.prefix],
                                capture_output=True, text=True, timeout=120)
        if result.returncode != 0:
            shutil.rmtree(cls.prefix, True)
            raise AssertionError(f"cmake --install failed: {result.stdout}{result.stderr}")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.prefix, True)

    def path(self, *parts):
        return os.path.join(self.prefix, *parts)

    def test_the_programs_are_installed(self):
        programs = ["quillo-tool"]
        if os.path.exists(os.path.join(quillo_script.build_dir(), "app", "quillo")):
            programs.append("quillo")
        for program in programs:
            with self.subTest(program=program):
                self.assertTrue(os.access(self.path("bin", program), os.X_OK))
        self.assertFalse(os.path.exists(self.path("bin", "quillo-render-icons")), "the build's own helper stays out")

    def test_the_installed_tool_finds_the_installed_help_folder(self):
        home = tempfile.mkdtemp(prefix="quillo-home-")
        self.addCleanup(shutil.rmtree, home, True)
        env = {k: v for k, v in os.environ.items() if not k.startswith("QUILLO_") and not k.startswith("XDG_")}
        env["HOME"] = home
        result = subprocess.run([self.path("bin", "quillo-tool"), "paths"], capture_output=True, text=True, timeout=60, env=env)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("program: " + self.path("share", "quillo") + "\n", result.stdout)
        with open(self.path("share", "quillo", "index.html"), encoding="utf-8") as f:
            self.assertIn('id="Main_Contents"', f.read())

    def test_the_desktop_entry_is_valid_and_names_the_program_and_icon(self):
        entry = self.path("share", "applications", "quillo.desktop")
        result = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(result.stdout.strip(), "", "no warnings or hints either")
        with open(entry, encoding="utf-8") as f:
            lines = f.read().splitlines()
        self.assertIn("Exec=quillo", lines)
        self.assertIn("Icon=quillo", lines)
        self.assertIn("Exec=quillo --record", lines)

    def test_the_icon_is_a_png_with_alpha_at_each_theme_size(self):
        for size in ICON_SIZES:
            with self.subTest(size=size):
                icon = self.path("share", "icons", "hicolor", f"{size}x{size}", "apps", "quillo.png")
                self.assertEqual(png_header(icon), (size, size, 6))


if __name__ == "__main__":
    quillo_script.main()
