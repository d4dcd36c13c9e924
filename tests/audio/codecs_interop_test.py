"""MP3 and Opus files made by quillo-tool encode, checked by independent
programs: ffprobe says what they are, ffmpeg (and sox for MP3) decodes them,
and the decoded speech keeps the source's length and loudness envelope."""

import json
import os
import signal
import subprocess
import sys
import time

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
sys.path.insert(0, os.path.dirname(__file__))
import quillo_script  # noqa: E402
from audio_tool_test import pcm_wave, sine  # noqa: E402
from speech_quality import make_speech, mono, read_wav, run  # noqa: E402

# One codec frame in seconds: MP3 (MPEG-2 layer III) frames hold 576 samples at 16 kHz, Opus frames 20 ms.
FRAME = {"mp3": 576 / 16000, "opus": 0.020}


def probe(path):
    result = run("ffprobe", "-v", "error", "-show_entries",
                 "stream=codec_name,sample_rate,channels:format=format_name:format_tags:stream_tags",
                 "-of", "json", path)
    data = json.loads(result.stdout)
    stream = data["streams"][0]
    tags = {k.lower(): v for k, v in {**data["format"].get("tags", {}), **stream.get("tags", {})}.items()}
    return stream, tags


def ffmpeg_decode(path, out, rate):
    run("ffmpeg", "-nostdin", "-v", "error", "-y", "-i", path, "-ar", str(rate), "-c:a", "pcm_s16le", out)
    return out


def frame_levels(samples, rate):
    """RMS of each 20 ms frame."""
    n = rate // 50
    count = len(samples) // n
    frames = samples[:count * n].reshape(count, n)
    return np.sqrt(np.mean(frames * frames, axis=1))


class CodecsInteropTest(quillo_script.HomeTestCase):
    @classmethod
    def setUpClass(cls):
        import tempfile
        cls.media = tempfile.mkdtemp(prefix="quillo-codecs-")
        cls.speech = {rate: make_speech(cls.media, f"speech{rate}.wav", rate=rate) for rate in (16000, 8000)}

    @classmethod
    def tearDownClass(cls):
        import shutil
        shutil.rmtree(cls.media, True)

    def out(self, name):
        return os.path.join(self.home, name)

    def info(self, path):
        return dict(line.split(": ", 1) for line in self.tool_ok("info", path).stdout.splitlines())

    def test_speech_round_trips_through_ffmpeg(self):
        for rate, source in self.speech.items():
            reference = mono(source)
            for fmt in ("mp3", "opus"):
                with self.subTest(rate=rate, format=fmt):
                    encoded = self.out(f"speech{rate}.{fmt}")
                    self.tool_ok("encode", source, encoded)
                    stream, tags = probe(encoded)
                    self.assertEqual(stream["codec_name"], fmt)
                    self.assertEqual(stream["channels"], 1)
                    self.assertEqual(tags.get("title"), "Quillo Voice Message")
                    described = self.info(encoded)
                    self.assertEqual(described["channels"], "1")
                    if fmt == "mp3":
                        # 16000 Hz is an MPEG-2 rate; an 8000 Hz recording is carried at 16000 Hz,
                        # since 8000 Hz would be MPEG-2.5.
                        self.assertEqual(stream["sample_rate"], "16000")
                        self.assertEqual(described["format"], "MP3 (MPEG-2 layer III)")
                        kbps = int(described["bit rate"].split()[0])
                        self.assertTrue(24 <= kbps <= 40, kbps)
                    else:
                        self.assertEqual(described["format"], "Opus (Ogg)")
                        self.assertEqual(described["rate"], str(rate))  # what the encoder was given
                    seconds = len(reference) / rate
                    self.assertAlmostEqual(float(described["duration"].split()[0]), seconds, delta=0.001)

                    decoded_rate, channels, data = read_wav(ffmpeg_decode(encoded, self.out(f"{fmt}{rate}.wav"), rate))
                    self.assertEqual((decoded_rate, channels), (rate, 1))
                    decoded = data[:, 0].astype(np.float64)
                    self.assertLessEqual(abs(len(decoded) / rate - seconds), FRAME[fmt])
                    # The decoder trims the encoder's delay, so the envelopes line up frame for frame.
                    ours, theirs = frame_levels(reference, rate), frame_levels(decoded, rate)
                    n = min(len(ours), len(theirs))
                    correlation = float(np.corrcoef(ours[:n], theirs[:n])[0, 1])
                    print(f"\n{fmt} at {rate} Hz: 20 ms level correlation {correlation:.3f}")
                    self.assertGreater(correlation, 0.95)

    def test_sox_reads_the_mp3(self):
        encoded = self.out("speech.mp3")
        self.tool_ok("encode", self.speech[16000], encoded)
        decoded = self.out("sox.wav")
        run("sox", encoded, "-b", "16", decoded)
        rate, channels, data = read_wav(decoded)
        self.assertEqual((rate, channels), (16000, 1))
        # sox does not trim the encoder's delay and padding: at most the whole frames.
        self.assertGreaterEqual(len(data), len(mono(self.speech[16000])))

    def test_empty_and_one_block_recordings(self):
        for frames in (0, 100):
            source = self.out(f"tone{frames}.wav")
            with open(source, "wb") as f:
                f.write(pcm_wave(sine(frames, 8000), rate=16000))
            for fmt in ("mp3", "opus"):
                with self.subTest(frames=frames, format=fmt):
                    encoded = self.out(f"tone{frames}.{fmt}")
                    self.tool_ok("encode", source, encoded)
                    self.assertEqual(self.info(encoded)["duration"], f"{frames / 16000:.3f} s")
                    _, _, data = read_wav(ffmpeg_decode(encoded, self.out(f"tone{frames}-{fmt}.wav"), 16000))
                    if fmt == "mp3" and frames == 0:
                        # ffmpeg cannot trim its own decoder delay (529 samples) from a stream
                        # without audio frames; the lame tool's empty files decode the same.
                        self.assertLessEqual(len(data), 529)
                        self.assertEqual(int(np.abs(data.astype(np.int32)).max(initial=0)), 0)
                    else:
                        self.assertEqual(len(data), frames)

    def test_format_option_and_extension(self):
        source = self.out("tone.wav")
        with open(source, "wb") as f:
            f.write(pcm_wave(sine(8000, 8000), rate=16000))
        chosen = {"plain.mp3": ([], "mp3"), "plain.opus": ([], "ogg"), "plain.wav": ([], "wav"),
                  "noextension": ([], "wav"), "named.bin": (["--format", "opus"], "ogg"),
                  "upper.MP3": ([], "mp3"), "override.mp3": (["--format", "gsm"], "wav")}
        for name, (options, container) in chosen.items():
            with self.subTest(name=name):
                self.tool_ok("encode", source, self.out(name), *options)
                result = run("ffprobe", "-v", "error", "-show_entries", "format=format_name", "-of", "csv=p=0",
                             self.out(name))
                self.assertEqual(result.stdout.strip(), container)
        bad = self.tool("encode", source, self.out("x.mp3"), "--format", "flac")
        self.assertEqual(bad.returncode, 2)
        self.assertEqual(len(bad.stderr.splitlines()), 1, bad.stderr)
        self.assertFalse(os.path.exists(self.out("x.mp3")))

    def test_info_refuses_damaged_files_with_one_line(self):
        source = self.out("tone.wav")
        with open(source, "wb") as f:
            f.write(pcm_wave(sine(16000, 8000), rate=16000))
        for fmt in ("mp3", "opus"):
            good = self.out(f"good.{fmt}")
            self.tool_ok("encode", source, good)
            with open(good, "rb") as f:
                data = f.read()
            cut = self.out(f"cut.{fmt}")
            with open(cut, "wb") as f:
                f.write(data[:len(data) * 2 // 3])
            result = self.tool("info", cut)
            self.assertEqual(result.returncode, 1, fmt)
            self.assertEqual(result.stdout, "")
            self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
            self.assertIn("not a usable", result.stderr)

    def test_interrupted_encode_leaves_no_output(self):
        # Long enough that the encoder is still at work when the signal comes.
        long_source = self.out("long.wav")
        run("sox", "-n", "-r", "16000", "-c", "1", "-b", "16", long_source, "synth", "1200", "pinknoise", "vol", "0.3")
        for fmt in ("mp3", "opus"):
            with self.subTest(format=fmt):
                target = self.out(f"long.{fmt}")
                process = subprocess.Popen([quillo_script.tool_path(), "encode", long_source, target],
                                           env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                # The temporary file beside the output shows that encoding has begun.
                deadline = time.monotonic() + 60
                while not any(n.startswith(f".long.{fmt}.") for n in os.listdir(self.home)):
                    self.assertIsNone(process.poll(), "the encode ended before it could be interrupted")
                    self.assertLess(time.monotonic(), deadline)
                    time.sleep(0.01)
                process.send_signal(signal.SIGTERM)
                process.communicate(timeout=60)
                self.assertEqual(process.returncode, -signal.SIGTERM)
                self.assertEqual(sorted(n for n in os.listdir(self.home) if "long." in n and n != "long.wav"), [])


if __name__ == "__main__":
    quillo_script.main()
