"""quillo in a real window under Xvfb, worked with the keyboard alone through
xdotool: the menu opens Options, whose edits and OK write the settings; from
Options the Email Settings dialog refuses SMTP without a host and stays open;
F1 asks the desktop to open the guide. F12 (--snapshot-on-key) shows which
windows are open at each step."""

import os
import shutil
import stat
import urllib.parse
import unittest

import program_support
import quillo_script
from program_support import WindowedProgramTestCase

EMAIL_TITLE = "Email Settings"


@unittest.skipUnless(shutil.which("Xvfb") and shutil.which("xdotool"), "needs Xvfb and xdotool")
class KeyboardTest(WindowedProgramTestCase):
    def setUp(self):
        super().setUp()
        self.tool_ok("setting", "set", "Email", "DefaultsSet", "1")  # no desktop mail account looked for
        # A stand-in for the desktop's opener, first on PATH: it notes what it was asked to open.
        bin_folder = os.path.join(self.home, "bin")
        os.makedirs(bin_folder)
        self.opened = os.path.join(self.home, "opened.txt")
        opener = os.path.join(bin_folder, "xdg-open")
        with open(opener, "w") as f:
            f.write(f"#!/bin/sh\nprintf '%s\\n' \"$1\" >> '{self.opened}'\n")
        os.chmod(opener, stat.S_IRWXU)
        self.env["PATH"] = bin_folder + os.pathsep + self.env.get("PATH", "")
        self.snapshot_file = os.path.join(self.home, "screen.png")
        self.open_window("--snapshot-on-key", self.snapshot_file)

    def keys(self, *names):
        self.xdotool("key", "--delay", "80", *names)

    def setting(self, section, name):
        """The stored value, or "" when there is none."""
        result = self.tool("setting", "get", section, name)
        return result.stdout.strip() if result.returncode == 0 else ""

    def visible_tops(self):
        """F12: the visible top-level windows, as (class, title, {id: text}), from the program's window list."""
        for name in (self.snapshot_file, self.snapshot_file + ".txt"):
            if os.path.exists(name):
                os.remove(name)
        self.keys("F12")
        program_support.wait_for(lambda: os.path.exists(self.snapshot_file), what="the snapshot")
        with open(self.snapshot_file, "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")
        tops = []
        with open(self.snapshot_file + ".txt", encoding="utf-8") as f:
            for line in f.read().splitlines():
                depth, cls, ident, text, _x, _y, _w, _h, visible, _enabled, _focus = line.split("\t")
                if depth == "0":
                    tops.append((cls, text, visible == "1", {}))
                elif depth == "1":
                    tops[-1][3][int(ident)] = text
        return [(cls, text, controls) for cls, text, visible, controls in tops if visible]

    def titles(self):
        return [title for _, title, _ in self.visible_tops()]

    def open_options(self):
        # Alt opens the first menu on its first entry; Up wraps to Exit, Up again is "Options...".
        self.keys("alt", "Up", "Up", "Return")
        program_support.wait_for(lambda: "Options" in self.titles(), what="the Options dialog")

    def test_options_from_the_menu_changes_the_autosend_seconds(self):
        self.assertEqual(self.setting("Settings", "Autosendsecs"), "2")
        self.open_options()
        self.keys("alt+f")  # "after:" leads to the seconds
        self.xdotool("type", "--window", self.window, "45")
        self.keys("Return")  # OK is the default button
        program_support.wait_for(lambda: self.setting("Settings", "Autosendsecs") == "45", what="Autosendsecs 45")
        self.assertNotIn("Options", self.titles())
        self.assertIsNone(self.quillo.poll())

    def test_email_settings_from_options_refuses_smtp_without_a_host_and_stays_open(self):
        self.open_options()
        self.keys("alt", "Return")  # the dialog's menu bar has one command: Email Settings...
        program_support.wait_for(lambda: EMAIL_TITLE in self.titles(), what="the Email Settings dialog")
        host = self.setting("Email", "MailSMTPHost")
        self.assertTrue(host)
        # SMTP server; the host's letter selects its text, which BackSpace clears; OK.
        self.keys("alt+r", "alt+h", "BackSpace", "Return")
        program_support.wait_for(lambda: "Mailhost Required" in self.titles(), what="the Mailhost Required box")
        self.keys("Return")  # closes the box
        program_support.wait_for(lambda: not any("Mailhost Required" in title for title in self.titles()),
                                 what="the box to close")
        self.assertIn(EMAIL_TITLE, self.titles(), "the dialog stays open after the box")
        self.assertEqual(self.setting("Email", "MailSMTPHost"), host, "nothing was written")
        self.keys("Escape")
        program_support.wait_for(lambda: EMAIL_TITLE not in self.titles(), what="Email Settings to close")
        self.assertIn("Options", self.titles())
        self.keys("Escape")

    def test_f1_in_the_main_window_opens_the_guide_at_its_contents(self):
        self.keys("F1")
        program_support.wait_for(lambda: os.path.exists(self.opened), what="xdg-open to be run")
        with open(self.opened) as f:
            uri = f.read().strip()
        installed = os.path.join(quillo_script.build_dir(), "share", "quillo", "index.html")
        source = os.path.join(program_support.HERE, "..", "..", "resources", "index.html")
        guide = installed if os.path.exists(installed) else os.path.realpath(source)
        self.assertEqual(uri, "file://" + urllib.parse.quote(guide, safe="/") + "#Main_Contents")
        self.assertIsNone(self.quillo.poll(), "F1 is help, not the record key")
        self.assertEqual(self.logged("Start Recorder"), 0)


if __name__ == "__main__":
    program_support.main()
