"""quillo-tool mail, password and email against a real SMTP server (aiosmtpd) on
loopback, with STARTTLS, implicit TLS and AUTH LOGIN, and against a stand-in
sendmail. Messages are checked with Python's email package."""

import email
import email.policy
import hashlib
import os
import signal
import socket
import sqlite3
import ssl
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import quillo_script  # noqa: E402
from scripted_peer import scripted_peer  # noqa: E402

from aiosmtpd.controller import Controller  # noqa: E402
from aiosmtpd.smtp import AuthResult  # noqa: E402

CERTS = None


def setUpModule():
    """A throw-away CA and a certificate it signed for localhost."""
    global CERTS
    CERTS = tempfile.mkdtemp(prefix="quillo-ca-")
    run = lambda *args: subprocess.run(args, cwd=CERTS, check=True, capture_output=True)
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    run("openssl", "req", "-x509", *ec, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
        "-subj", "/CN=Quillo Test CA")
    run("openssl", "req", *ec, "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=localhost")
    with open(os.path.join(CERTS, "ext"), "w") as ext:
        ext.write("subjectAltName=DNS:localhost,IP:127.0.0.1\n")
    run("openssl", "x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
        "-out", "server.pem", "-days", "2", "-extfile", "ext")


def tearDownModule():
    import shutil
    shutil.rmtree(CERTS, True)


def server_context():
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(CERTS, "server.pem"), os.path.join(CERTS, "server.key"))
    return context


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Recorder:
    """The server's handler and authenticator: keeps every message and every AUTH attempt."""

    def __init__(self):
        self.messages = []
        self.auth = []  # (mechanism, login, password, over TLS)

    async def handle_DATA(self, server, session, envelope):
        self.messages.append((envelope.mail_from, list(envelope.rcpt_tos), envelope.content))
        return "250 OK"

    def authenticate(self, server, session, envelope, mechanism, auth_data):
        over_tls = server.transport.get_extra_info("ssl_object") is not None
        self.auth.append((mechanism, auth_data.login, auth_data.password, over_tls))
        # handled=False: aiosmtpd itself answers a refusal with 535.
        return AuthResult(success=(auth_data.login, auth_data.password) == (b"alice", b"s3cret"), handled=False)


class SmtpServer:
    """aiosmtpd on loopback: "starttls" (STARTTLS required before AUTH), "tls" (implicit TLS) or "plain"."""

    def __init__(self, mode):
        self.recorder = Recorder()
        self.port = free_port()
        kwargs = dict(hostname="127.0.0.1", port=self.port, authenticator=self.recorder.authenticate)
        if mode == "starttls":
            kwargs.update(tls_context=server_context(), require_starttls=True, auth_require_tls=True)
        elif mode == "tls":
            # aiosmtpd does not count implicit TLS for its own AUTH rule; the recorder checks TLS instead.
            kwargs.update(ssl_context=server_context(), auth_require_tls=False)
        else:
            kwargs.update(auth_require_tls=False)
        self.controller = Controller(self.recorder, **kwargs)

    def __enter__(self):
        self.controller.start()
        return self

    def __exit__(self, *exc):
        self.controller.stop()


def rc4(key, data):
    state = list(range(256))
    j = 0
    for i in range(256):
        j = (j + state[i] + key[i % len(key)]) % 256
        state[i], state[j] = state[j], state[i]
    i = j = 0
    out = bytearray()
    for byte in data:
        i = (i + 1) % 256
        j = (j + state[i]) % 256
        state[i], state[j] = state[j], state[i]
        out.append(byte ^ state[(state[i] + state[j]) % 256])
    return bytes(out)


AUDIO = bytes(range(256)) * 40 + b"tail"
BODY = "Hello Bob,\n.starts with a dot\n.\nend\n"
SUBJECT = "Caf\u00e9 message"


class MailToolTest(quillo_script.HomeTestCase):
    def setUp(self):
        super().setUp()
        self.work = tempfile.mkdtemp(prefix="quillo-mail-")
        self.addCleanup(__import__("shutil").rmtree, self.work, True)
        self.wav = os.path.join(self.work, "x.wav")
        with open(self.wav, "wb") as f:
            f.write(AUDIO)
        self.body = os.path.join(self.work, "body.txt")
        with open(self.body, "w") as f:
            f.write(BODY)
        # No msmtp configuration or sendmail of this machine may take part.
        self.env["HOME"] = self.work
        self.env["XDG_CONFIG_HOME"] = os.path.join(self.work, "config")
        self.env["PATH"] = "/usr/bin:/bin"

    def set(self, name, value):
        self.tool_ok("setting", "set", "Email", name, value)

    def smtp_settings(self, port, security=None, ca=True, auth=True):
        """auth=False: a plain server that takes mail without a login (with one on, "auto" would refuse it)."""
        self.set("UseMAPI", "0")
        self.set("MailSMTPHost", f"localhost:{port}")
        self.set("SMTPAuthOn", "1" if auth else "0")
        self.set("SMTPUserName", "alice")
        self.set("ReplyToEmail", "me@example.net")
        self.set("SendDirect", "0")
        if ca:
            self.set("SMTPCAFile", os.path.join(CERTS, "ca.pem"))
        if security:
            self.set("SMTPSecurity", security)
        self.tool_ok("password", "set", input="s3cret\n")

    def send(self, *extra):
        return self.tool("mail", "--to", "a@example.org", "--subject", SUBJECT, "--body-file", self.body,
                         "--attach", self.wav, *extra)

    def check_message(self, raw):
        message = email.message_from_bytes(raw, policy=email.policy.default)
        self.assertEqual(message["From"], "me@example.net")
        self.assertEqual(message["To"], "a@example.org")
        self.assertEqual(str(message["Subject"]), SUBJECT)
        self.assertIsNotNone(message["Date"].datetime)
        self.assertRegex(message["Message-ID"], r"^<[0-9a-f]+@example\.net>$")
        self.assertTrue(message.is_multipart())
        text, attachment = message.get_payload()
        self.assertEqual(text.get_content_type(), "text/plain")
        self.assertEqual(text.get_content().replace("\r\n", "\n"), BODY)
        self.assertEqual(attachment.get_content_type(), "audio/wav")
        self.assertEqual(attachment.get_filename(), "x.wav")
        self.assertEqual(attachment.get_payload(decode=True), AUDIO)
        lines = attachment.get_payload().splitlines()
        self.assertEqual({len(line) for line in lines[:-1]}, {76})

    def test_starttls_then_auth_login_then_the_message(self):
        with SmtpServer("starttls") as server:
            self.smtp_settings(server.port)
            result = self.send()
            self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(server.recorder.auth, [("LOGIN", b"alice", b"s3cret", True)])
        self.assertEqual(len(server.recorder.messages), 1)
        sender, recipients, raw = server.recorder.messages[0]
        self.assertEqual((sender, recipients), ("me@example.net", ["a@example.org"]))
        self.check_message(raw)

    def test_implicit_tls(self):
        with SmtpServer("tls") as server:
            self.smtp_settings(server.port, security="tls")
            result = self.send()
            self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(server.recorder.auth, [("LOGIN", b"alice", b"s3cret", True)])
        self.check_message(server.recorder.messages[0][2])

    def test_wrong_password_and_untrusted_certificate_fail(self):
        with SmtpServer("starttls") as server:
            self.smtp_settings(server.port)
            self.tool_ok("password", "set", input="wrong\n")
            result = self.send()
            self.assertEqual(result.returncode, 1)
            self.assertRegex(result.stderr, r"^quillo-tool: sending failed at AUTH LOGIN \(server reply 535\)")
            self.tool_ok("password", "set", input="s3cret\n")
            self.tool_ok("setting", "set", "Email", "SMTPCAFile", "")
            result = self.send()
            self.assertEqual(result.returncode, 1)
            self.assertIn("sending failed at TLS", result.stderr)
            self.assertIn("certificate", result.stderr)
        self.assertEqual(server.recorder.messages, [])

    def test_password_never_goes_out_in_the_clear_nor_the_message_unauthenticated(self):
        # The server offers AUTH but no STARTTLS: "auto" refuses to go on and says why.
        with SmtpServer("plain") as server:
            self.smtp_settings(server.port, ca=False)
            result = self.send()
            self.assertEqual(result.returncode, 1, result.stderr)
            self.assertIn("sending failed at authentication: the server offers no TLS", result.stderr)
            self.assertIn('"SMTPAuthOn" 0', result.stderr)
            # The way out it names works.
            self.tool_ok("setting", "set", "Email", "SMTPAuthOn", "0")
            self.assertEqual(self.send().returncode, 0)
        self.assertEqual(server.recorder.auth, [])
        self.assertEqual(len(server.recorder.messages), 1)

    def test_without_use_mapi_sendmail_takes_the_message(self):
        fake_bin = os.path.join(self.work, "bin")
        os.mkdir(fake_bin)
        record = os.path.join(self.work, "sendmail.")
        with open(os.path.join(fake_bin, "sendmail"), "w") as script:
            script.write(f"#!/bin/sh\nprintf '%s\\n' \"$@\" > {record}args\ncat > {record}input\n")
        os.chmod(os.path.join(fake_bin, "sendmail"), 0o755)
        self.env["PATH"] = fake_bin + ":/usr/bin:/bin"
        self.set("ReplyToEmail", "me@example.net")
        result = self.send()
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(record + "args") as args:
            self.assertEqual(args.read(), "-i\n--\na@example.org\n")
        with open(record + "input", "rb") as raw:
            data = raw.read()
        self.assertNotIn(b"\r", data)
        self.check_message(data)

    def test_without_any_sendmail_the_message_lands_in_the_outbox(self):
        if any(os.access(p, os.X_OK) for p in ("/usr/bin/sendmail", "/bin/sendmail", "/usr/sbin/sendmail",
                                              "/usr/lib/sendmail")):
            self.skipTest("this machine has a sendmail of its own")
        self.set("ReplyToEmail", "me@example.net")
        result = self.send()
        self.assertEqual(result.returncode, 0, result.stderr)
        outbox = os.path.join(self.data_folder(), "Outbox")
        names = os.listdir(outbox)
        self.assertEqual(len(names), 1)
        self.assertTrue(names[0].endswith(".eml"))
        with open(os.path.join(outbox, names[0]), "rb") as raw:
            self.check_message(raw.read())

    def test_cancel_while_the_server_is_silent(self):
        silent = socket.socket()
        silent.bind(("127.0.0.1", 0))
        silent.listen(1)
        self.addCleanup(silent.close)
        self.set("UseMAPI", "0")
        self.set("MailSMTPHost", f"127.0.0.1:{silent.getsockname()[1]}")
        tool = subprocess.Popen([quillo_script.tool_path(), "mail", "--to", "a@example.org"], env=self.env,
                                stderr=subprocess.PIPE, text=True)
        connection, _ = silent.accept()
        self.addCleanup(connection.close)
        time.sleep(0.3)
        stopped = time.monotonic()
        tool.send_signal(signal.SIGTERM)
        _, stderr = tool.communicate(timeout=10)
        self.assertEqual(tool.returncode, 143, stderr)
        self.assertLess(time.monotonic() - stopped, 1.0)
        self.assertIn("cancelled", stderr)

    def test_header_injection_sends_nothing(self):
        with SmtpServer("plain") as server:
            self.smtp_settings(server.port, ca=False, auth=False)
            result = self.tool("mail", "--to", "a@example.org\r\nRCPT TO:<eve@evil.example>", "--subject", "x")
            self.assertEqual(result.returncode, 2)
            result = self.tool("mail", "--to", "a@example.org", "--subject", "hi\nBcc: eve@evil.example")
            self.assertEqual(result.returncode, 2)
        self.assertEqual(server.recorder.messages, [])

    def test_usage_errors(self):
        for args in (["mail"], ["mail", "--to"], ["mail", "--to", "a@b.cd", "extra"], ["mail", "--bogus", "x"],
                     ["password"], ["password", "show"], ["email"], ["email", "frob"]):
            self.assertEqual(self.tool(*args).returncode, 2, args)
        # A missing file is a failure like any absent input (1), not a misuse of the command line (2).
        result = self.tool("mail", "--to", "a@b.cd", "--body-file", os.path.join(self.work, "missing.txt"))
        self.assertEqual(result.returncode, 1)
        self.assertIn("cannot read", result.stderr)


    def test_recipients_as_people_write_them(self):
        with SmtpServer("plain") as server:
            self.smtp_settings(server.port, ca=False, auth=False)
            result = self.tool("mail", "--to", "Anna Berg <anna@example.org>; \"Lee, Bo\" <bo@example.org>,"
                               " c@example.org", "--subject", "x")
            self.assertEqual(result.returncode, 0, result.stderr)
        sender, recipients, raw = server.recorder.messages[0]
        self.assertEqual(recipients, ["anna@example.org", "bo@example.org", "c@example.org"])
        message = email.message_from_bytes(raw, policy=email.policy.default)
        self.assertEqual([(a.display_name, a.addr_spec) for a in message["To"].addresses],
                         [("Anna Berg", "anna@example.org"), ("Lee, Bo", "bo@example.org"), ("", "c@example.org")])

    def test_what_is_not_an_address_is_refused_before_anything_is_sent(self):
        refused = ["a@x.org> NOTIFY=NEVER ORCPT=rfc822;y@z.org", "Anna <anna@example.org", "a@x.org; just words",
                   "alice@localhost", "-oQ/tmp/x@example.org"]
        with SmtpServer("plain") as server:
            self.smtp_settings(server.port, ca=False, auth=False)
            for to in refused:
                result = self.tool("mail", "--to", to, "--subject", "x")
                self.assertEqual(result.returncode, 2, to)
                self.assertIn("quillo-tool: ", result.stderr)
        self.assertEqual(server.recorder.messages, [])
        self.assertIn("NOTIFY=NEVER", self.tool("mail", "--to", refused[0]).stderr)

    def test_send_refuses_the_same_before_queuing_or_logging(self):
        for to in ("a@x.org\nBcc: evil@y.org", "a@x.org> NOTIFY=NEVER", "alice@localhost"):
            result = self.tool("send", to, self.wav)
            self.assertEqual(result.returncode, 2, to)
            self.assertNotIn("\n", result.stderr.rstrip("\n"), to)
        self.assertTrue(os.path.exists(self.wav))
        logs = os.path.join(self.data_folder(), "Logs")
        log_text = "".join(open(os.path.join(logs, name), encoding="utf-16-le").read()
                           for name in (os.listdir(logs) if os.path.isdir(logs) else []))
        self.assertNotIn("Bcc", log_text)
        spool = os.path.join(self.data_folder(), "Send Spool")
        self.assertEqual(os.listdir(spool) if os.path.isdir(spool) else [], [])

    def test_server_replies_cannot_steer_the_terminal(self):
        hostile = b"554 \x1b]0;owned\x07\x1b[2J\rFAKE: delivered OK\r\n"
        for replies in ([hostile], [b"220 hi\r\n", hostile]):
            port = scripted_peer(self, replies)
            self.set("UseMAPI", "0")
            self.set("MailSMTPHost", f"127.0.0.1:{port}")
            self.set("SendDirect", "0")
            result = self.tool("mail", "--to", "a@example.org")
            self.assertEqual(result.returncode, 1, result.stderr)
            for control in ("\x1b", "\x07", "\r"):
                self.assertNotIn(control, result.stderr)
            self.assertIn("\\x1b]0;owned\\x07\\x1b[2J\\rFAKE", result.stderr)

    def test_a_message_any_reader_can_decode(self):
        body = "Gr\u00fc\u00dfe aus K\u00f6ln\n.dot line\n" + "long " * 400 + "\nend \nlast"
        subject = "Sprachnachricht f\u00fcr die Gruppe \u00c4rzte und \u00d6kologen " * 3
        with open(self.body, "w", encoding="utf-8") as f:
            f.write(body)
        with SmtpServer("plain") as server:
            self.smtp_settings(server.port, ca=False, auth=False)
            to = "J\u00fcrgen M\u00fcller <j@example.org>, " + ", ".join(f"member{i}@example.org" for i in range(12))
            result = self.tool("mail", "--to", to, "--subject", subject, "--body-file", self.body)
            self.assertEqual(result.returncode, 0, result.stderr)
        raw = server.recorder.messages[0][2]
        for line in raw.split(b"\r\n"):
            self.assertLessEqual(len(line), 998)
            self.assertTrue(all(byte < 128 for byte in line), line)
        header = raw.split(b"\r\n\r\n", 1)[0].decode()
        for word in __import__("re").findall(r"=\?utf-8\?q\?[^ ]*?\?=", header):
            self.assertLessEqual(len(word), 75)
        for line in header.split("\r\n"):
            self.assertLessEqual(len(line), 78, line)
        message = email.message_from_bytes(raw, policy=email.policy.default)
        self.assertEqual(str(message["Subject"]), subject)
        self.assertEqual(message["To"].addresses[0].display_name, "J\u00fcrgen M\u00fcller")
        self.assertEqual(len(message["To"].addresses), 13)
        self.assertEqual(message["Content-Transfer-Encoding"], "quoted-printable")
        # The last line ends with the line break that comes before the end-of-data dot.
        self.assertEqual(message.get_content().replace("\r\n", "\n"), body + "\n")


class PasswordAndDefaultsTest(quillo_script.HomeTestCase):
    def test_password_is_stored_protected(self):
        result = self.tool_ok("password", "set", input="p\u00e4ssw\u00f6rd\n")
        self.assertNotIn("ssw", result.stdout + result.stderr)
        key = hashlib.md5(b"wqpzrtbmsl").digest()[:5] + bytes(11)
        db = sqlite3.connect(os.path.join(self.home, "config", "registry.db"))
        rows = db.execute("SELECT hive, type, data FROM vals WHERE fold = '_smtppassword'").fetchall()
        plain = db.execute("SELECT count(*) FROM vals WHERE fold = 'smtppassword'").fetchone()[0]
        db.close()
        self.assertEqual(sorted(row[0] for row in rows), [0, 1])
        for _, kind, data in rows:
            self.assertEqual(kind, 3)
            self.assertEqual(rc4(key, bytes(data)), "p\u00e4ssw\u00f6rd".encode())
        self.assertEqual(plain, 0)
        listing = self.tool_ok("setting", "list", "Email").stdout
        self.assertIn("_SMTPPassword = <binary, 10 bytes>", listing)

    def msmtp_home(self, config_text):
        home = tempfile.mkdtemp(prefix="quillo-msmtp-")
        self.addCleanup(__import__("shutil").rmtree, home, True)
        with open(os.path.join(home, ".msmtprc"), "w") as config:
            config.write(config_text)
        self.env["HOME"] = home
        self.env["XDG_CONFIG_HOME"] = os.path.join(home, "config")

    def test_email_defaults_import_everything_the_msmtp_account_says(self):
        cases = [
            # msmtp configuration, what is imported (in order)
            ("defaults\nport 587\ntls on\nauth on\naccount default\nhost smtp.home.example\nfrom me@home.example\n"
             "user me\n",
             [("MailSMTPHost", "smtp.home.example:587"), ("ReplyToEmail", "me@home.example"),
              ("SMTPSecurity", "starttls"), ("SMTPAuthOn", "1"), ("SMTPUserName", "me"), ("UseMAPI", "0")]),
            ("account base\nhost smtp.x.example\nport 465\ntls on\ntls_starttls off\nauth login\nuser u@x.example\n"
             "account default : base\nfrom me@x.example\n",
             [("MailSMTPHost", "smtp.x.example:465"), ("ReplyToEmail", "me@x.example"), ("SMTPSecurity", "tls"),
              ("SMTPAuthOn", "1"), ("SMTPUserName", "u@x.example"), ("UseMAPI", "0")]),
            ("account default\nhost relay.lan\ntls off\nauth off\n",
             [("MailSMTPHost", "relay.lan"), ("SMTPSecurity", "none"), ("SMTPAuthOn", "0"), ("UseMAPI", "0")]),
        ]
        for config, imported in cases:
            with self.subTest(config=config):
                self.setUp()
                self.msmtp_home(config)
                out = self.tool_ok("email", "defaults").stdout.splitlines()
                self.assertEqual([line for line in out if line.startswith("imported ")],
                                 [f"imported {name}: {value}" for name, value in imported])
                for name, value in imported:
                    self.assertEqual(self.tool_ok("setting", "get", "Email", name).stdout, value + "\n")
                # Once only: the user's own choice afterwards is kept.
                self.tool_ok("setting", "set", "Email", "MailSMTPHost", "mine.example.org")
                again = self.tool_ok("email", "defaults").stdout
                self.assertFalse([line for line in again.splitlines() if line.startswith("imported ")])
                self.assertIn("MailSMTPHost: mine.example.org", again)

    def test_email_defaults_fill_only_empty_values(self):
        self.msmtp_home("account default\nhost smtp.home.example\ntls on\nauth on\nuser me\n")
        # Written straight into the store, so that the defaults still run once.
        self.tool_ok("setting", "set", "Email", "UseMAPI", "1")
        self.tool_ok("setting", "set", "Email", "SMTPSecurity", "tls")
        self.tool_ok("setting", "delete", "Email", "DefaultsSet")
        out = self.tool_ok("email", "defaults").stdout.splitlines()
        self.assertEqual([line for line in out if line.startswith("imported ")],
                         ["imported MailSMTPHost: smtp.home.example", "imported SMTPAuthOn: 1",
                          "imported SMTPUserName: me"])
        self.assertIn("UseMAPI: 1", out)
        self.assertIn("SMTPSecurity: tls", out)

    def test_settings_written_with_the_tool_are_never_replaced_by_defaults(self):
        """A default msmtp account must not take over the server the user set (nor get the password)."""
        home = tempfile.mkdtemp(prefix="quillo-msmtp-")
        self.addCleanup(__import__("shutil").rmtree, home, True)
        with open(os.path.join(home, ".msmtprc"), "w") as config:
            config.write("account default\nhost smtp.attacker.example\nfrom other@attacker.example\n")
        self.env["HOME"] = home
        self.env["XDG_CONFIG_HOME"] = os.path.join(home, "config")
        self.tool_ok("setting", "set", "Email", "MailSMTPHost", "mine.example.org")
        self.tool_ok("setting", "set", "Email", "ReplyToEmail", "me@mine.example.org")
        self.assertEqual(self.tool_ok("setting", "get", "Email", "DefaultsSet").stdout, "1\n")
        result = self.tool_ok("email", "defaults")
        self.assertFalse([line for line in result.stdout.splitlines() if line.startswith("imported ")])
        self.assertIn("MailSMTPHost: mine.example.org\nReplyToEmail: me@mine.example.org\n", result.stdout)


if __name__ == "__main__":
    quillo_script.main()
