"""quillo-tool devices and record, with scripted capture devices."""

import os
import signal
import subprocess
import sys
import tempfile
import time
import wave

import numpy

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import quillo_script  # noqa: E402

SPEECH_TEXT = "Hello, this is a test of the voice mail recorder. One two three four five six."


def read_wav(path):
    with wave.open(path, "rb") as w:
        return w.getframerate(), w.getnchannels(), w.getsampwidth(), numpy.frombuffer(
            w.readframes(w.getnframes()), dtype="<i2").astype(numpy.float64)


class RecordToolTest(quillo_script.HomeTestCase):
    @classmethod
    def setUpClass(cls):
        cls.media = tempfile.mkdtemp(prefix="quillo-record-media-")
        cls.speech = os.path.join(cls.media, "speech.wav")
        subprocess.run(["espeak-ng", "-w", os.path.join(cls.media, "raw.wav"), SPEECH_TEXT], check=True)
        # The device's own rate; the recording is made at 8000 Hz through the resampler.
        subprocess.run(["sox", os.path.join(cls.media, "raw.wav"), "-r", "44100", cls.speech], check=True)
        cls.reference = os.path.join(cls.media, "reference.wav")
        subprocess.run(["sox", cls.speech, "-r", "8000", cls.reference], check=True)

    @classmethod
    def tearDownClass(cls):
        subprocess.run(["rm", "-rf", cls.media])

    def with_devices(self, devices):
        env = dict(self.env)
        env["QUILLO_CAPTURE_DEVICES"] = devices
        return env

    def test_recording_from_a_named_device_follows_the_source(self):
        # "=": the device converts nothing, so the recorder's format search and resampler do.
        env = self.with_devices(f"Other|silence|any;Test Mic|{self.speech}|=44100x1,22050x1")
        self.tool_ok("setting", "set", "Settings", "SoundInDeviceDevice", "Test Mic")
        out = os.path.join(self.home, "out.wav")
        started = time.monotonic()
        result = self.tool("record", out, "--seconds", "3", env=env)
        elapsed = time.monotonic() - started
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("dB", result.stderr)  # the meter
        self.assertLess(elapsed, 8)
        rate, channels, width, recorded = read_wav(out)
        self.assertEqual((rate, channels, width), (8000, 1, 2))
        self.assertGreater(len(recorded), 2.5 * 8000)
        self.assertLess(len(recorded), 3.3 * 8000)

        _, _, _, reference = read_wav(self.reference)
        reference = reference[: len(recorded) + 800]
        # The best alignment within 100 ms, then the correlation of the two signals.
        best = max(range(0, 800), key=lambda lag: abs(numpy.dot(recorded[: len(recorded) - 800],
                                                               reference[lag: lag + len(recorded) - 800])))
        a = recorded[: len(recorded) - 800]
        b = reference[best: best + len(a)]
        correlation = numpy.corrcoef(a, b)[0, 1]
        self.assertGreater(correlation, 0.9, f"lag {best}")

    def test_device_that_opens_in_no_format_fails_at_once(self):
        env = self.with_devices("Picky|tone:440|=16000x1")
        self.tool_ok("setting", "set", "Settings", "SoundInDeviceDevice", "Picky")
        out = os.path.join(self.home, "never.wav")
        started = time.monotonic()
        result = self.tool("record", out, "--seconds", "5", env=env)
        self.assertEqual(result.returncode, 1)
        self.assertLess(time.monotonic() - started, 4)
        self.assertEqual(len(result.stderr.strip().splitlines()), 1)
        self.assertIn("Picky", result.stderr)
        self.assertEqual([name for name in os.listdir(self.home) if "never" in name], [])

    def test_device_that_fails_after_the_start_fails_the_command_and_leaves_no_file(self):
        env = self.with_devices("Slow|fail-after:2500|any")
        out = os.path.join(self.home, "late.wav")
        result = self.tool("record", out, "--seconds", "5", env=env)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(len(result.stderr.strip().splitlines()), 1, result.stderr)
        self.assertIn("failed to open", result.stderr)
        self.assertEqual([name for name in os.listdir(self.home) if "late" in name], [])

    def test_seconds_count_captured_audio_not_wall_clock_time(self):
        # A device four times faster than real time would give 12 s in a 3 s wall-clock run.
        env = self.with_devices("Mic|tone:440|any")
        env["QUILLO_CAPTURE_PACE"] = "4"
        out = os.path.join(self.home, "fast.wav")
        started = time.monotonic()
        result = self.tool("record", out, "--seconds", "3", env=env)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertLess(time.monotonic() - started, 3)
        rate, _, _, recorded = read_wav(out)
        self.assertEqual(len(recorded), 3 * rate)

    def test_named_device_of_another_format_converts_on_the_mapped_retry(self):
        env = self.with_devices("USB Mic|tone:440|48000x2")
        self.tool_ok("setting", "set", "Settings", "SoundInDeviceDevice", "USB Mic")
        out = os.path.join(self.home, "usb.wav")
        result = self.tool("record", out, "--seconds", "1", env=env)
        self.assertEqual(result.returncode, 0, result.stderr)
        rate, channels, _, recorded = read_wav(out)
        self.assertEqual((rate, channels, len(recorded)), (8000, 1, 8000))
        self.assertGreater(numpy.abs(recorded[4000:]).max(), 15000)

    def test_interrupt_finishes_the_file(self):
        env = self.with_devices("Mic|tone:440|any")
        out = os.path.join(self.home, "stopped.wav")
        process = subprocess.Popen([quillo_script.tool_path(), "record", out], env=env,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        time.sleep(1.2)
        process.send_signal(signal.SIGINT)
        _, stderr = process.communicate(timeout=10)
        self.assertEqual(process.returncode, 0, stderr)
        rate, _, _, recorded = read_wav(out)
        self.assertEqual(rate, 8000)
        self.assertGreater(len(recorded), 0.5 * 8000)
        # A 440 Hz tone at half of full scale, filtered only of its (absent) DC.
        self.assertGreater(numpy.abs(recorded[4000:]).max(), 15000)

    def test_bad_usage(self):
        for args in (["record"], ["record", "a.wav", "b.wav"], ["record", "a.wav", "--seconds"],
                     ["record", "a.wav", "--seconds", "-1"], ["record", "a.wav", "--bogus"]):
            self.assertEqual(self.tool(*args).returncode, 2, args)

    def test_devices_lists_the_default_first_and_marks_the_choice(self):
        env = self.with_devices("Test Mic|silence|8000x1;SigmaTel Audio|tone:440|any|1:101")
        self.tool_ok("setting", "set", "Settings", "SoundInDeviceDevice", "SigmaTel Audio")
        lines = self.tool_ok("devices", env=env).stdout.splitlines()
        self.assertEqual(lines, ["  [Default Sound In]", "      0: Default input",
                                 "  Test Mic", "      0: Default input",
                                 "* SigmaTel Audio", "    * 0: Default input"])
        bad = self.tool("devices", env=self.with_devices("Broken|silence"))
        self.assertEqual(bad.returncode, 1)
        self.assertIn("Broken", bad.stderr)


if __name__ == "__main__":
    quillo_script.main()
