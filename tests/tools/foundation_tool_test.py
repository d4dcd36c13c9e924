"""quillo-tool paths, setting and log, run as a user would."""

import datetime
import os
import re
import sqlite3
import stat
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import quillo_script  # noqa: E402


class SettingCommandTest(quillo_script.HomeTestCase):
    def test_machine_value_then_default_write_reaches_both_hives(self):
        self.tool_ok("setting", "set", "--machine", "Settings", "Autosendsecs", "40")
        self.assertEqual(self.tool_ok("setting", "get", "Settings", "Autosendsecs").stdout, "40\n")
        self.assertEqual(self.tool("setting", "get", "--user", "Settings", "Autosendsecs").returncode, 1)

        self.tool_ok("setting", "set", "Settings", "Autosendsecs", "30")
        self.assertEqual(self.tool_ok("setting", "get", "--user", "Settings", "Autosendsecs").stdout, "30\n")
        self.assertEqual(self.tool_ok("setting", "get", "--machine", "Settings", "Autosendsecs").stdout, "30\n")

    def test_user_write_stays_out_of_the_machine_hive(self):
        self.tool_ok("setting", "set", "--user", "Settings", "FileNumber", "7")
        self.assertEqual(self.tool("setting", "get", "--machine", "Settings", "FileNumber").returncode, 1)
        self.assertEqual(self.tool_ok("setting", "get", "Settings", "FileNumber").stdout, "7\n")

    def test_absent_value_and_bad_usage(self):
        absent = self.tool("setting", "get", "Settings", "Nothing")
        self.assertEqual(absent.returncode, 1)
        self.assertIn("Nothing", absent.stderr)
        self.assertEqual(absent.stdout, "")
        for args in (["setting"], ["setting", "get", "Settings"], ["setting", "get", "--user", "--machine", "A", "B"],
                     ["setting", "frob", "A", "B"], ["setting", "get", "--bogus", "A", "B"], ["nonsense"], []):
            self.assertEqual(self.tool(*args).returncode, 2, args)

    def test_list_shows_both_hives_and_never_a_binary_value(self):
        self.tool_ok("setting", "set", "Settings", "Autosend", "0")
        self.tool_ok("setting", "set", "--user", "Email", "ReplyToEmail", "me@example.org")
        db = sqlite3.connect(os.path.join(self.home, "config", "registry.db"))
        with db:
            db.execute("INSERT INTO vals VALUES(0, 'software\\tessaly\\quillo\\email', '_smtppassword',"
                       " '_SMTPPassword', 3, X'DEADBEEF')")
        db.close()
        listing = self.tool_ok("setting", "list").stdout.splitlines()
        self.assertIn("user Settings Autosend = 0", listing)
        self.assertIn("machine Settings Autosend = 0", listing)
        self.assertIn("user Email ReplyToEmail = me@example.org", listing)
        self.assertIn("user Email _SMTPPassword = <binary, 4 bytes>", listing)
        only_email = self.tool_ok("setting", "list", "Email").stdout
        self.assertNotIn("Autosend", only_email)

    def test_store_is_private_to_the_user(self):
        self.tool_ok("setting", "set", "Settings", "Autosend", "1")
        mode = os.stat(os.path.join(self.home, "config", "registry.db")).st_mode
        self.assertEqual(stat.S_IMODE(mode), 0o600)


class LogCommandTest(quillo_script.HomeTestCase):
    def test_appends_one_utf16le_line_to_the_daily_file(self):
        self.tool_ok("log", "hello")
        self.tool_ok("log", "caf\u00e9", "again")
        logs = os.path.join(self.data_folder(), "Logs")
        names = os.listdir(logs)
        self.assertEqual(len(names), 1)
        today = datetime.date.today()
        self.assertEqual(names[0], f"20{today.year % 100:02d}-{today.month:02d}-{today.day:02d} Quillo Log.txt")
        raw = open(os.path.join(logs, names[0]), "rb").read()
        self.assertFalse(raw.startswith(b"\xff\xfe"))
        text = raw.decode("utf-16-le")
        self.assertRegex(text, re.compile(r"^\d\d:\d\d:\d\d hello\r\n\d\d:\d\d:\d\d caf\u00e9 again\r\n$"))

    def test_needs_a_text(self):
        self.assertEqual(self.tool("log").returncode, 2)


class PathsCommandTest(quillo_script.HomeTestCase):
    def test_every_folder_lives_under_the_home(self):
        lines = self.tool_ok("paths").stdout.splitlines()
        paths = dict(line.split(": ", 1) for line in lines)
        self.assertEqual(set(paths), {"data", "logs", "spool", "temp", "runtime", "program", "settings"})
        self.assertEqual(paths["data"], self.data_folder())
        self.assertEqual(paths["logs"], os.path.join(self.data_folder(), "Logs"))
        self.assertEqual(paths["spool"], os.path.join(self.data_folder(), "Send Spool"))
        self.assertEqual(paths["settings"], os.path.join(self.home, "config", "registry.db"))
        for name, path in paths.items():
            self.assertTrue(path.startswith(self.home + "/"), name)
        self.assertEqual(stat.S_IMODE(os.stat(paths["temp"]).st_mode), 0o700)
        self.assertEqual(paths["runtime"], os.path.join(self.home, "run"))
        self.assertEqual(stat.S_IMODE(os.stat(paths["runtime"]).st_mode), 0o700)
        for name in ("data", "logs", "spool", "temp", "runtime", "program"):
            self.assertTrue(os.path.isdir(paths[name]), name)


    def test_a_runtime_folder_that_is_not_ours_alone_is_never_used(self):
        """Without QUILLO_HOME and XDG_RUNTIME_DIR: $TMPDIR/quillo-<uid>, only when ours and private."""
        shared = os.path.join(self.home, "shared-tmp")
        os.mkdir(shared)
        env = dict(self.env)
        del env["QUILLO_HOME"]
        env.pop("XDG_RUNTIME_DIR", None)
        env.update(TMPDIR=shared, HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                   XDG_DOCUMENTS_DIR=os.path.join(self.home, "Documents"))
        expected = os.path.join(shared, f"quillo-{os.geteuid()}")
        elsewhere = os.path.join(self.home, "elsewhere")
        os.mkdir(elsewhere, 0o700)

        def paths():
            lines = self.tool_ok("paths", env=env).stdout.splitlines()
            return dict(line.split(": ", 1) for line in lines)

        def open_to_all():
            os.mkdir(expected)
            os.chmod(expected, 0o777)

        def a_link():
            os.symlink(elsewhere, expected)

        def someone_elses():
            os.mkdir(expected, 0o700)
            os.chown(expected, 65534, 65534)

        cases = [("open to all", open_to_all), ("a symbolic link", a_link)]
        if os.geteuid() == 0:
            cases.append(("another user's", someone_elses))
        for name, make in cases:
            make()
            found = paths()
            self.assertNotEqual(found["runtime"], expected, name)
            self.assertTrue(found["runtime"].startswith(os.path.join(shared, "quillo-")), name)
            # The process's own folder is gone once it ends; nothing is left behind.
            self.assertFalse(os.path.exists(found["runtime"]), name)
            self.assertEqual(sorted(os.listdir(shared)), [os.path.basename(expected)], name)
            (os.unlink if os.path.islink(expected) else os.rmdir)(expected)

        found = paths()
        self.assertEqual(found["runtime"], expected)
        info = os.lstat(expected)
        self.assertEqual((stat.S_IMODE(info.st_mode), info.st_uid), (0o700, os.geteuid()))


if __name__ == "__main__":
    quillo_script.main()
