"""One exit status per outcome, the same for every quillo-tool command:
0 success, 1 failure, 2 bad usage, 3 queued for a retry, 128 + the signal's
number when SIGINT or SIGTERM stopped the command."""

import os
import signal
import socket
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import quillo_script  # noqa: E402


def closed_port():
    """A loopback port nothing listens on (bound, then released)."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class ExitCodesTest(quillo_script.HomeTestCase):
    def setUp(self):
        super().setUp()
        self.wav = os.path.join(self.home, "x.wav")
        subprocess.run(["sox", "-n", "-r", "8000", "-c", "1", "-b", "16", self.wav, "synth", "0.2", "sine", "440"],
                       check=True)

    def point_at(self, port):
        for name, value in (("UseMAPI", "0"), ("MailSMTPHost", f"127.0.0.1:{port}"), ("SendDirect", "0"),
                            ("ReplyToEmail", "me@example.org")):
            self.tool_ok("setting", "set", "Email", name, value)

    def test_status_per_outcome(self):
        self.point_at(closed_port())
        cases = [
            ("success", ["paths"], 0),
            ("success", ["setting", "list", "--known"], 0),
            ("absent", ["setting", "get", "Email", "NoSuchName"], 1),
            ("absent", ["info", os.path.join(self.home, "missing.wav")], 1),
            ("absent", ["failed", "resend", "nothing.wav"], 1),
            ("absent", ["mail", "--to", "a@example.org", "--body-file", os.path.join(self.home, "none.txt")], 1),
            ("server down", ["mail", "--to", "a@example.org"], 1),
            ("server down", ["send", "a@example.org", self.wav], 3),
            ("server down", ["spool", "run"], 3),
            ("bad usage", [], 2),
            ("bad usage", ["frobnicate"], 2),
            ("bad usage", ["mail"], 2),
            ("bad usage", ["mail", "--to", "not an address"], 2),
            ("bad usage", ["send", "a@example.org"], 2),
            ("bad usage", ["send", "Anna <anna@example.org", self.wav], 2),
            ("bad usage", ["setting", "set", "Email", "SMTPSecurity", "ssl"], 2),
            ("bad usage", ["spool", "run", "extra"], 2),
            ("bad usage", ["record", "out.wav", "--seconds", "-1"], 2),
            ("bad usage", ["encode", self.wav], 2),
            ("bad usage", ["log", "show", "yesterday"], 2),
        ]
        for outcome, args, expected in cases:
            with self.subTest(outcome=outcome, args=args):
                result = self.tool(*args)
                self.assertEqual(result.returncode, expected, result.stderr)
                if expected not in (0, 3):
                    self.assertTrue(result.stderr.startswith(("quillo-tool: ", "usage: quillo-tool")), result.stderr)

    def test_help_is_asked_for_and_succeeds(self):
        cases = [
            (["--help"], "usage: quillo-tool COMMAND"),
            (["encode", "--help"], "usage: quillo-tool encode IN.wav"),
            (["spool", "-h"], "usage: quillo-tool spool list"),
            (["help", "send"], "usage: quillo-tool send RECIPIENTS"),
        ]
        for args, usage in cases:
            with self.subTest(args=args):
                result = self.tool(*args)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertTrue(result.stdout.startswith(usage), result.stdout)

    def test_a_signal_during_a_send_to_a_silent_server(self):
        silent = socket.socket()
        silent.bind(("127.0.0.1", 0))
        silent.listen(4)
        self.addCleanup(silent.close)
        self.point_at(silent.getsockname()[1])
        for command in (["mail", "--to", "a@example.org"], ["send", "a@example.org", self.wav]):
            for stop, expected in ((signal.SIGINT, 130), (signal.SIGTERM, 143)):
                with self.subTest(command=command[0], signal=stop.name):
                    tool = subprocess.Popen([quillo_script.tool_path(), *command], env=self.env,
                                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
                    connection, _ = silent.accept()  # the tool waits for the greeting from here on
                    try:
                        tool.send_signal(stop)
                        _, stderr = tool.communicate(timeout=30)
                    finally:
                        connection.close()
                    self.assertEqual(tool.returncode, expected, stderr)
                    self.assertIn("quillo-tool: ", stderr)


if __name__ == "__main__":
    quillo_script.main()
