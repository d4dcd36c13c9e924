"""quillo as a program, headless: its options, the single-instance
hand-over, "--record" from a second start, and a close by SIGTERM while
recording; the messages reach a loopback SMTP server."""

import signal
import time

import program_support
from program_support import ADDRESS, ProgramTestCase


class OptionsTest(ProgramTestCase):
    def test_help_and_version_exit_0(self):
        result = self.run_quillo("--help")
        self.assertEqual(result.returncode, 0)
        self.assertIn("usage: quillo", result.stdout)
        result = self.run_quillo("--version")
        self.assertEqual(result.returncode, 0)
        self.assertRegex(result.stdout, r"^quillo \d+\.\d+")

    def test_unknown_argument_is_refused(self):
        result = self.run_quillo("--bogus")
        self.assertEqual(result.returncode, 2)
        self.assertIn("--bogus", result.stderr)

    def test_without_a_display_it_says_so_and_exits_1(self):
        env = dict(self.env)
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "QUILLO_HEADLESS"):
            env.pop(name, None)
        result = self.run_quillo(env=env)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(len(result.stderr.strip().splitlines()), 1, result.stderr)
        self.assertTrue(result.stderr.startswith("quillo: "))


class RunningTest(ProgramTestCase):
    def setUp(self):
        super().setUp()
        self.env["QUILLO_HEADLESS"] = "1"

    def test_a_second_start_hands_over_and_exits_at_once(self):
        first = self.start()
        self.wait_ready(first)
        started = time.monotonic()
        second = self.run_quillo()
        elapsed = time.monotonic() - started
        self.assertEqual(second.returncode, 0, second.stderr)
        self.assertLess(elapsed, 5.0)  # the goal (under 1 s) is measured by the benchmark
        self.assertIsNone(first.poll(), "the first window stays")
        self.assertEqual(self.logged("Quillo ready."), 1, "no second window was made")
        self.assertEqual(self.logged("Start Recorder"), 0, "the record key is not held: nothing records")

    def test_record_twice_records_and_queues_a_message(self):
        first = self.start()
        self.wait_ready(first)
        self.assertEqual(self.run_quillo("--record").returncode, 0)
        program_support.wait_for(lambda: self.logged("Start Recorder"), what="the recording to start")
        time.sleep(1.5)
        self.assertEqual(self.run_quillo("--record").returncode, 0)
        messages = self.messages(1)
        self.assertEqual(len(messages), 1)
        rcpt, message = messages[0]
        self.assertEqual(rcpt, [ADDRESS])
        seconds, _ = self.attachment_seconds(message)
        self.assertGreater(seconds, 1.0)
        self.assertLess(seconds, 4.0)

    def test_record_at_start_records_at_once(self):
        first = self.start("--record")
        self.wait_ready(first)
        program_support.wait_for(lambda: self.logged("Start Recorder"), what="the recording to start")
        time.sleep(1.0)
        self.assertEqual(self.run_quillo("--record").returncode, 0)
        self.assertEqual(self.messages(1)[0][0], [ADDRESS])

    def test_sigterm_while_recording_delivers_what_was_recorded(self):
        first = self.start()
        self.wait_ready(first)
        self.run_quillo("--record")
        program_support.wait_for(lambda: self.logged("Start Recorder"), what="the recording to start")
        time.sleep(1.0)
        first.send_signal(signal.SIGTERM)
        self.assertEqual(first.wait(timeout=30), 0)
        self.assertTrue(self.logged("queued at exit"))
        rcpt, message = self.messages(1, timeout=5)[0]
        self.assertEqual(rcpt, [ADDRESS])
        seconds, _ = self.attachment_seconds(message)
        self.assertGreater(seconds, 0.5)


if __name__ == "__main__":
    program_support.main()
