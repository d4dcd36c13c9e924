"""Shared by the program's script tests: quillo started in its own home with
a scripted capture device and a loopback SMTP server, its log read back,
and the messages it sent taken apart."""

import email
import email.policy
import glob
import os
import signal
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "mail"))

import quillo_script  # noqa: E402
import spool_support  # noqa: E402
from xvfb import XvfbDisplay, wait_for  # noqa: E402

ADDRESS = "bob@example.org"


def quillo_path():
    return os.path.join(quillo_script.build_dir(), "app", "quillo")


class ProgramTestCase(spool_support.mail_test_case(quillo_script.HomeTestCase)):
    """A home with a recent address, "Autosendsecs" 2 and a scripted tone as the microphone."""

    def setUp(self):
        super().setUp()
        self.env["QUILLO_CAPTURE_DEVICES"] = "Scripted microphone|tone:440|any"
        self.tool_ok("setting", "set", "--user", "Recent", "Item 1", ADDRESS)
        self.tool_ok("setting", "set", "--user", "Recent", "Count", "1")
        self.tool_ok("setting", "set", "Settings", "Autosendsecs", "2")
        self.processes = []

    def start(self, *args, env=None):
        process = subprocess.Popen([quillo_path(), *args], env=env or self.env, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True)
        self.processes.append(process)
        self.addCleanup(self.stop, process)
        return process

    def stop(self, process):
        if process.poll() is None:
            process.send_signal(signal.SIGTERM)
            try:
                process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        for stream in (process.stdout, process.stderr):
            if stream:
                stream.close()

    def run_quillo(self, *args, timeout=10, env=None):
        return subprocess.run([quillo_path(), *args], env=env or self.env, capture_output=True, text=True,
                              timeout=timeout)

    def log_lines(self):
        lines = []
        for path in sorted(glob.glob(os.path.join(self.data_folder(), "Logs", "*.txt"))):
            with open(path, "rb") as f:
                lines += f.read().decode("utf-16-le").splitlines()
        return lines

    def logged(self, text):
        return sum(text in line for line in self.log_lines())

    def wait_ready(self, process):
        def ready():
            if process.poll() is not None:
                raise AssertionError(f"quillo ended with {process.returncode}: {process.stderr.read()}")
            return os.path.exists(os.path.join(self.home, "run", "quillo.sock")) and self.logged("Quillo ready.")
        wait_for(ready, what="quillo to be ready")

    def messages(self, count, timeout=30):
        wait_for(lambda: len(self.server.recorder.received()) >= count, timeout=timeout,
                 what=f"{count} message(s) at the loopback server")
        return [(rcpt, email.message_from_bytes(content, policy=email.policy.default))
                for rcpt, content in self.server.recorder.received()]

    def attachment_seconds(self, message):
        attachments = list(message.iter_attachments())
        self.assertEqual(len(attachments), 1)
        path = os.path.join(self.work, "attachment.wav")
        with open(path, "wb") as f:
            f.write(attachments[0].get_content())
        rate, channels, samples = spool_support.decode_to_samples(path, self.work)
        self.assertEqual((rate, channels), (8000, 1))
        return len(samples) / rate, samples


class WindowedProgramTestCase(XvfbDisplay, ProgramTestCase):
    """A ProgramTestCase whose quillo runs in a real window under an Xvfb of its own."""

    def setUp(self):
        super().setUp()
        self.start_display()

    def open_window(self, *args):
        """Starts quillo with `args` and waits until its window is ready and has the focus."""
        self.quillo = self.start(*args)
        self.window = wait_for(self.find_window, timeout=30, what="the Quillo window")[0]
        self.wait_ready(self.quillo)
        self.xdotool("windowfocus", "--sync", self.window)

    def find_window(self):
        if self.quillo.poll() is not None:
            raise AssertionError(f"quillo ended with {self.quillo.returncode}: {self.quillo.stderr.read()}")
        return self.xdotool("search", "--name", "^Quillo$", check=False).split()


def main():
    quillo_script.main()
