"""The daily log says why a send failed: the step and the server's answer, or
the local cause, with what to check; `quillo-tool log show` reads it back."""

import os
import socket
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import quillo_script  # noqa: E402
from scripted_peer import scripted_peer  # noqa: E402


def closed_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


# Control characters come back escaped, four times as long: the line is cut, its advice kept.
LONG = b"\x07" * 120
CASES = [
    # name, replies (None: nobody listens), extra settings, words the log must show
    ("refused password",
     [b"220 hi\r\n", b"250-hi\r\n250 AUTH LOGIN\r\n", b"334 VXNlcm5hbWU6\r\n", b"334 UGFzc3dvcmQ6\r\n",
      b"535 5.7.8 Authentication credentials invalid\r\n"],
     {"SMTPAuthOn": "1", "SMTPUserName": "alice", "SMTPSecurity": "none"},
     ["refused the user name or password", "AUTH LOGIN", "535 5.7.8 Authentication credentials invalid",
      "SMTPUserName"]),
    ("server down", None, {}, ["mail server is unreachable", "127.0.0.1:{port}", "MailSMTPHost"]),
    ("refused recipient",
     [b"220 hi\r\n", b"250 hi\r\n", b"250 ok\r\n", b"550 5.1.1 No such user here\r\n"], {},
     ["refused a@example.org: 550 5.1.1 No such user here"]),
    ("syntax error",
     [b"220 hi\r\n", b"250 hi\r\n", b"501 5.1.7 Bad sender address syntax\r\n"], {},
     ["refused the sender at MAIL FROM", "501 5.1.7 Bad sender address syntax", "ReplyToEmail"]),
    ("long answer", [b"220 hi\r\n", b"250 hi\r\n", b"451 4.3.0 " + LONG + b"\r\n"], {},
     ["at MAIL FROM, answering: 451 4.3.0 \\x07\\x07", "... Check \"ReplyToEmail\"."]),
]


class FailureLogTest(quillo_script.HomeTestCase):
    def setUp(self):
        super().setUp()
        self.wav = os.path.join(self.home, "x.wav")
        subprocess.run(["sox", "-n", "-r", "8000", "-c", "1", "-b", "16", self.wav, "synth", "0.2", "sine", "440"],
                       check=True)

    def test_each_failure_names_its_reason(self):
        for name, replies, extra, expected in CASES:
            with self.subTest(name):
                self.setUp()
                port = closed_port() if replies is None else scripted_peer(self, replies)
                settings = {"UseMAPI": "0", "MailSMTPHost": f"127.0.0.1:{port}", "SendDirect": "0",
                            "ReplyToEmail": "me@example.org", **extra}
                for key, value in settings.items():
                    self.tool_ok("setting", "set", "Email", key, value)
                self.tool_ok("password", "set", input="wrong\n")
                result = self.tool("send", "a@example.org", self.wav)
                self.assertIn(result.returncode, (1, 3), result.stderr)
                shown = self.tool_ok("log", "show").stdout
                lines = [line for line in shown.splitlines()
                         if all(words.format(port=port) in line for words in expected)]
                self.assertEqual(len(lines), 1, shown)
                # The file holds it (the status list alone would not do): 240 units with time stamp and CRLF.
                self.assertLessEqual(len(lines[0].lstrip(" !")) + 2, 240)
                if name in ("refused password", "refused recipient"):
                    self.assertTrue(lines[0].startswith("! "), lines[0])


if __name__ == "__main__":
    quillo_script.main()
