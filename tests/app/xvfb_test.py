"""quillo in a real window under Xvfb, driven by xdotool: F10 held for three
seconds records the scripted microphone, and after the countdown the
message reaches a loopback SMTP server with about three seconds of its tone."""

import shutil
import signal
import time
import unittest

import numpy as np

import program_support
from program_support import ADDRESS, WindowedProgramTestCase


def dominant_hz(samples, rate=8000):
    spectrum = np.abs(np.fft.rfft(samples.astype(float) * np.hanning(len(samples))))
    return np.argmax(spectrum) * rate / len(samples)


@unittest.skipUnless(shutil.which("Xvfb") and shutil.which("xdotool"), "needs Xvfb and xdotool")
class WindowTest(WindowedProgramTestCase):
    def setUp(self):
        super().setUp()
        self.open_window()

    def hold_f10(self, seconds):
        self.xdotool("keydown", "F10")
        time.sleep(seconds)
        self.xdotool("keyup", "F10")

    def test_holding_f10_for_three_seconds_mails_three_seconds_of_the_tone(self):
        self.hold_f10(3.0)
        rcpt, message = self.messages(1)[0]
        self.assertEqual(rcpt, [ADDRESS])
        seconds, samples = self.attachment_seconds(message)
        self.assertGreater(seconds, 2.5)
        self.assertLess(seconds, 4.2)
        self.assertAlmostEqual(dominant_hz(samples), 440, delta=15)
        self.assertEqual(self.logged("Start Recorder"), 1, "one recording while the key was held")

    def test_holding_f10_again_during_the_countdown_mails_both(self):
        self.hold_f10(1.5)
        time.sleep(0.8)  # inside the first recording's countdown
        self.hold_f10(1.5)
        received = self.messages(2)
        self.assertEqual([rcpt for rcpt, _ in received], [[ADDRESS], [ADDRESS]])
        for _, message in received:
            seconds, _ = self.attachment_seconds(message)
            self.assertGreater(seconds, 1.0)

    def test_sigterm_while_f10_is_held_mails_what_was_recorded(self):
        self.xdotool("keydown", "F10")
        try:
            program_support.wait_for(lambda: self.logged("Start Recorder"), what="the recording to start")
            time.sleep(1.5)
            self.quillo.send_signal(signal.SIGTERM)
            self.assertEqual(self.quillo.wait(timeout=30), 0)
        finally:
            self.xdotool("keyup", "F10")
        rcpt, message = self.messages(1, timeout=5)[0]
        self.assertEqual(rcpt, [ADDRESS])
        seconds, _ = self.attachment_seconds(message)
        self.assertGreater(seconds, 1.0)

    def test_a_second_start_leaves_one_window(self):
        started = time.monotonic()
        second = self.run_quillo()
        self.assertEqual(second.returncode, 0, second.stderr)
        self.assertLess(time.monotonic() - started, 5.0)  # the 1 s goal is the benchmark's
        time.sleep(0.5)
        self.assertEqual(len(self.find_window()), 1)
        self.assertIsNone(self.quillo.poll())


if __name__ == "__main__":
    program_support.main()
