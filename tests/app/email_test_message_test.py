"""The email settings dialog's "Send test message" against aiosmtpd on
loopback with STARTTLS and a throw-away CA: sent, a refused password and a
certificate nobody vouches for, each in the sentence the user reads."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "mail"))
import quillo_script  # noqa: E402
import mail_tool_test  # noqa: E402
from mail_tool_test import SmtpServer, setUpModule, tearDownModule  # noqa: E402,F401

STARTTLS = "1"  # the Security list's STARTTLS entry


class TestMessageTest(quillo_script.HomeTestCase):
    def setUp(self):
        super().setUp()
        self.env["HOME"] = self.home
        self.env["XDG_CONFIG_HOME"] = os.path.join(self.home, "xdg-config")

    def probe(self, server, *login):
        program = os.path.join(quillo_script.build_dir(), "tests", "app", "email_dialog_probe")
        result = subprocess.run([program, f"localhost:{server.port}", "alice@example.org", STARTTLS, *login],
                                capture_output=True, text=True, timeout=120, env=self.env)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout.strip()

    def trust_the_test_ca(self):
        self.tool_ok("setting", "set", "Email", "SMTPCAFile", os.path.join(mail_tool_test.CERTS, "ca.pem"))

    def test_a_message_through_starttls_with_a_login_is_sent(self):
        self.trust_the_test_ca()
        with SmtpServer("starttls") as server:
            answer = self.probe(server, "alice", "s3cret")
        self.assertEqual(answer, "The test message was sent to alice@example.org. Check that it arrives.")
        self.assertEqual(len(server.recorder.messages), 1)
        self.assertEqual(server.recorder.auth[-1][1:], (b"alice", b"s3cret", True))
        self.assertEqual(server.recorder.messages[0][1], ["alice@example.org"])

    def test_a_wrong_password_is_said_to_be_refused(self):
        self.trust_the_test_ca()
        with SmtpServer("starttls") as server:
            answer = self.probe(server, "alice", "wrong")
        self.assertTrue(answer.startswith("The server refused the user name or password"), answer)
        self.assertEqual(server.recorder.messages, [])

    def test_an_untrusted_certificate_is_said_so_and_nothing_is_sent(self):
        with SmtpServer("starttls") as server:
            answer = self.probe(server, "alice", "s3cret")
        self.assertTrue(answer.startswith(f"The certificate of the server localhost:{server.port} is not trusted"), answer)
        self.assertEqual(server.recorder.auth, [], "the password never went out")


if __name__ == "__main__":
    quillo_script.main()
