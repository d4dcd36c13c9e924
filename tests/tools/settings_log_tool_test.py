"""quillo-tool setting's checks against the known settings, setting delete
and list --known, and log show, run as a user would."""

import os
import re
import socket
import sys
import wave

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import quillo_script  # noqa: E402

README = os.path.join(os.path.dirname(__file__), "..", "..", "README.md")


class SettingChecksTest(quillo_script.HomeTestCase):
    def test_typos_warn_and_bad_values_are_refused(self):
        cases = [
            # args, exit code, stored afterwards?, text expected on standard error
            (("Email", "MailSMTPHostt", "smtp.example.org"), 0, True, "did you mean MailSMTPHost?"),
            (("Emial", "MailSMTPHost", "smtp.example.org"), 0, True, "did you mean section Email?"),
            (("Email", "SMTPSecurity", "ssl"), 2, False, "auto, starttls, tls, none"),
            (("Settings", "Autosendsecs", "70000"), 2, False, "0 to 3600"),
            (("Settings", "Autosend", "yes"), 2, False, "1 (on) or 0 (off)"),
            (("Email", "SMTPPassword", "hunter2"), 2, False, "password set"),
            (("Email", "SMTPSecurity", "starttls"), 0, True, ""),
        ]
        for args, code, stored, message in cases:
            result = self.tool("setting", "set", *args)
            self.assertEqual(result.returncode, code, (args, result.stderr))
            self.assertIn(message, result.stderr, args)
            self.assertEqual(len(result.stderr.splitlines()), 0 if not message else 1, result.stderr)
            got = self.tool("setting", "get", args[0], args[1])
            self.assertEqual(got.returncode == 0, stored, args)
            if stored:
                self.assertEqual(got.stdout, args[2] + "\n")

    def test_delete_per_scope(self):
        self.tool_ok("setting", "set", "Email", "ReplyToEmail", "me@example.org")
        self.tool_ok("setting", "delete", "--user", "Email", "ReplyToEmail")
        self.assertEqual(self.tool_ok("setting", "get", "Email", "ReplyToEmail").stdout, "me@example.org\n",
                         "the machine copy is still there")
        self.tool_ok("setting", "delete", "Email", "ReplyToEmail")
        self.assertEqual(self.tool("setting", "get", "Email", "ReplyToEmail").returncode, 1)
        gone = self.tool("setting", "delete", "Email", "ReplyToEmail")
        self.assertEqual(gone.returncode, 1)
        self.assertIn("no value", gone.stderr)
        self.assertEqual(self.tool("setting", "delete", "Email").returncode, 2)

    def test_list_known_shows_values_and_defaults(self):
        fresh = self.tool_ok("setting", "list", "--known").stdout
        self.assertIn("Settings Autosendsecs = (default: 25)\n", fresh)
        self.assertIn("Email SendDirect = (default: 1)\n", fresh)
        self.assertIn("Email SMTPPassword = (not set)\n", fresh)
        self.tool_ok("setting", "set", "Settings", "Autosendsecs", "40")
        self.tool_ok("password", "set", input="secret\n")
        email = self.tool_ok("setting", "list", "--known", "Email").stdout
        self.assertNotIn("Autosendsecs", email)
        self.assertIn("Email SMTPPassword = <stored, protected>\n", email)
        self.assertNotIn("secret", email)
        self.assertIn("Settings Autosendsecs = 40\n", self.tool_ok("setting", "list", "--known", "Settings").stdout)

    def test_the_readme_lists_every_known_setting(self):
        table = self.tool_ok("setting", "list", "--known", "--markdown").stdout
        with open(README, encoding="utf-8") as f:
            readme = f.read()
        match = re.search(r"<!-- settings table -->\n(.*?)<!-- end of settings table -->", readme, re.S)
        self.assertIsNotNone(match, "README.md has the settings table between its markers")
        self.assertEqual(match.group(1), table,
                         "README.md's settings table is out of date: paste `quillo-tool setting list --known --markdown`")


class LogShowTest(quillo_script.HomeTestCase):
    def test_shows_the_day_as_utf8_with_highlighted_lines_marked(self):
        self.tool_ok("log", "Caf\u00e9 \u2014 ready")
        self.tool_ok("log", "bell\x07 and escape\x1b[2J")
        # A send to a closed port fails: its highlighted line must stand out.
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            port = s.getsockname()[1]
        self.tool_ok("setting", "set", "Email", "UseMAPI", "0")
        self.tool_ok("setting", "set", "Email", "MailSMTPHost", f"127.0.0.1:{port}")
        self.tool_ok("setting", "set", "Email", "SendDirect", "0")
        recording = os.path.join(self.home, "r.wav")
        with wave.open(recording, "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(8000)
            w.writeframes(b"\x00\x10" * 800)
        self.assertNotEqual(self.tool("send", "friend@example.org", recording, timeout=60).returncode, 0)

        shown = self.tool_ok("log", "show").stdout.splitlines()
        self.assertRegex(shown[0], r"^  \d\d:\d\d:\d\d Caf\u00e9 \u2014 ready$")
        self.assertIn("bell\\x07 and escape\\x1B[2J", shown[1], "control characters never reach the terminal")
        marked = [line for line in shown if line.startswith("! ")]
        self.assertTrue(any("friend@example.org" in line for line in marked), shown)
        self.assertTrue(all(line.startswith(("! ", "  ")) for line in shown))

    def test_a_day_without_a_log_and_a_bad_date(self):
        missing = self.tool("log", "show", "2020-01-01")
        self.assertEqual(missing.returncode, 1)
        self.assertIn("2020-01-01 Quillo Log.txt", missing.stderr)
        self.assertEqual(self.tool("log", "show", "13/01/2020").returncode, 2)
        self.assertEqual(self.tool("log", "show", "2020-01-01", "extra").returncode, 2)


if __name__ == "__main__":
    quillo_script.main()
