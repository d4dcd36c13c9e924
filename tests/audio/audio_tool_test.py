"""quillo-tool encode, decode and info, run as a user would."""

import math
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
sys.path.insert(0, os.path.dirname(__file__))
import quillo_script  # noqa: E402
from speech_quality import make_speech, mono, read_wav, run  # noqa: E402

import numpy  # noqa: E402


def pcm_wave(samples, rate=8000, channels=1):
    data = struct.pack(f"<{len(samples)}h", *samples)
    fmt = struct.pack("<HHIIHH", 1, channels, rate, rate * 2 * channels, 2 * channels, 16)
    chunks = b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(chunks) + 4) + b"WAVE" + chunks


def sine(frames, peak, rate=8000, frequency=440.0):
    return [round(peak * math.sin(2 * math.pi * frequency * k / rate)) for k in range(frames)]


class AudioToolTest(quillo_script.HomeTestCase):
    def setUp(self):
        super().setUp()
        self.folder = os.path.join(self.home, "media")
        os.mkdir(self.folder)

    def path(self, name):
        return os.path.join(self.folder, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def info(self, path):
        lines = self.tool_ok("info", path).stdout.splitlines()
        return dict(line.split(": ", 1) for line in lines)

    def test_info_describes_pcm_and_gsm_files(self):
        pcm = self.write("tone.wav", pcm_wave(sine(8000, 16383)))
        self.assertEqual(self.info(pcm), {
            "format": "1 (PCM)", "rate": "8000", "channels": "1", "frames": "8000",
            "duration": "1.000 s", "peak": "-6.0 dBFS", "gain": "100 %"})
        quiet = self.write("quiet.wav", pcm_wave(sine(4000, 2048)))
        self.assertEqual(self.info(quiet)["gain"], "400 %")
        self.assertEqual(self.info(quiet)["peak"], "-24.1 dBFS")
        loud = self.write("loud.wav", pcm_wave(sine(4000, 32767, frequency=2000)))
        self.assertEqual(self.info(loud)["gain"], "50 %")
        self.assertEqual(self.info(loud)["peak"], "0.0 dBFS")
        self.assertEqual(self.info(self.write("silent.wav", pcm_wave([0] * 800)))["peak"], "-inf dBFS")

        gsm = self.path("tone-gsm.wav")
        self.tool_ok("encode", pcm, gsm)
        described = self.info(gsm)
        self.assertEqual(described["format"], "49 (GSM 06.10)")
        self.assertEqual(described["frames"], "8000")
        self.assertEqual(described["duration"], "1.000 s")
        self.assertAlmostEqual(float(described["peak"].split()[0]), -6.0, delta=1.0)

    def test_decode_gives_sixteen_bit_mono_at_8000(self):
        stereo = self.write("stereo.wav", pcm_wave([v for s in sine(44100, 8000, 44100) for v in (s, -s)], 44100, 2))
        out = self.path("decoded.wav")
        self.tool_ok("decode", stereo, out)
        rate, channels, data = read_wav(out)
        self.assertEqual((rate, channels), (8000, 1))
        self.assertEqual(len(data), 7998)  # 44100 -> 16000 -> 8000 as 37/102, then 1/2
        # The left channel is kept, not averaged away with its inverse.
        self.assertGreater(int(abs(data[1000:7000]).max()), 7000)

        gsm = self.path("tone-gsm.wav")
        self.tool_ok("encode", stereo, gsm)
        self.tool_ok("decode", gsm, out)
        rate, channels, data = read_wav(out)
        self.assertEqual((rate, channels, len(data)), (8000, 1, 8000))
        self.assertEqual(sorted(os.listdir(self.folder)), ["decoded.wav", "stereo.wav", "tone-gsm.wav"])

    def test_bad_input_fails_with_one_line_and_leaves_no_output(self):
        good = pcm_wave(sine(800, 1000))
        alaw = self.path("alaw.wav")
        run("sox", "-n", "-r", "8000", "-e", "a-law", "-c", "1", alaw, "synth", "0.1", "sine", "440")
        cases = {
            "missing": (self.path("absent.wav"), "no such file"),
            "text": (self.write("notes.wav", b"these are not samples\n" * 4), "not a usable WAV file"),
            "empty": (self.write("empty.wav", b""), "not a usable WAV file"),
            "cut header": (self.write("cut.wav", good[:30]), "not a usable WAV file"),
            "cut data": (self.write("cutdata.wav", good[:-100]), "data chunk is 100 bytes short"),
            "short fmt": (self.write("shortfmt.wav", good[:16] + struct.pack("<I", 8) + good[20:]), "fmt"),
            "no data": (self.write("nodata.wav", good[:36]), "data"),
            "huge chunk": (self.write("huge.wav", good[:36] + b"LIST" + struct.pack("<I", 0x90000000)), "chunk"),
            "A-law by sox": (alaw, "format tag 6 is not supported"),
            "40-bit": (self.write("plain40.wav", good[:34] + struct.pack("<H", 40) + good[36:]),
                       "40-bit PCM is not supported"),
            "64-bit float": (self.write("double.wav", good[:20] + struct.pack("<H", 3) + good[22:34] +
                                        struct.pack("<H", 64) + good[36:]), "64-bit float is not supported"),
        }
        before = set(os.listdir(self.folder))
        existing = self.write("keep.wav", b"previous content")
        for name, (path, reason) in cases.items():
            for command in ("encode", "decode"):
                result = self.tool(command, path, existing)
                self.assertEqual(result.returncode, 1, f"{command} {name}")
                self.assertEqual(len(result.stderr.splitlines()), 1, f"{command} {name}: {result.stderr}")
                self.assertTrue(result.stderr.startswith("quillo-tool: "), result.stderr)
                self.assertIn(reason, result.stderr, f"{command} {name}")
            info = self.tool("info", path)
            self.assertEqual(info.returncode, 1, f"info {name}")
            self.assertEqual(info.stdout, "")
            self.assertIn(reason, info.stderr)
        with open(existing, "rb") as f:
            self.assertEqual(f.read(), b"previous content")
        self.assertEqual(set(os.listdir(self.folder)), before | {"keep.wav"})

    def test_wider_float_and_extensible_files_by_sox_give_the_same_audio(self):
        speech = make_speech(self.folder, rate=16000)
        variants = {
            "16-bit": ["-b", "16", "-e", "signed-integer"],
            "24-bit": ["-b", "24", "-e", "signed-integer"],
            "32-bit": ["-b", "32", "-e", "signed-integer"],
            "float": ["-b", "32", "-e", "floating-point"],
            # sox writes the extensible format for more than two channels, even at 16 bits.
            "extensible 16-bit": ["-b", "16", "-e", "signed-integer", "-c", "3"],
        }
        decoded = {}
        for name, options in variants.items():
            source = self.path(name.replace(" ", "-") + ".wav")
            run("sox", speech, *options, source)
            gsm = self.path(name.replace(" ", "-") + "-gsm.wav")
            self.tool_ok("encode", source, gsm)
            pcm = self.path(name.replace(" ", "-") + "-pcm.wav")
            self.tool_ok("decode", gsm, pcm)
            decoded[name] = mono(pcm)
        self.assertEqual(self.info(self.path("extensible-16-bit.wav"))["format"], "65534 (extensible PCM)")
        self.assertEqual(self.info(self.path("float.wav"))["format"], "3 (float)")
        reference = decoded["16-bit"]
        window = 800
        for name, samples in decoded.items():
            self.assertEqual(len(samples), len(reference), name)
            worst = 1.0
            for start in range(0, len(reference) - window + 1, window):
                a = reference[start:start + window]
                b = samples[start:start + window]
                if numpy.sqrt(numpy.mean(a * a)) < 300:  # pauses between words
                    continue
                worst = min(worst, numpy.corrcoef(a, b)[0, 1])
            self.assertGreaterEqual(worst, 0.99, name)

    def test_input_too_long_to_convert_is_refused_not_emptied(self):
        # 8,500,000 frames at 16 Hz are over 4e9 frames at 8000 Hz: more than frame positions count.
        path = self.write("slow.wav", pcm_wave([0], rate=16)[:-2] + b"\0\0" * 8_500_000)
        with open(path, "r+b") as f:
            f.seek(4)
            f.write(struct.pack("<I", 36 + 17_000_000))
            f.seek(40)
            f.write(struct.pack("<I", 17_000_000))
        self.assertEqual(self.info(path)["frames"], "8500000")
        for command in ("encode", "decode"):
            out = self.path(command + ".wav")
            result = self.tool(command, path, out)
            self.assertEqual(result.returncode, 1, result.stderr)
            self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
            self.assertIn("too long to convert", result.stderr)
            self.assertFalse(os.path.exists(out))

    def test_unfinished_recording_reads_to_its_end(self):
        data = bytearray(pcm_wave(sine(1000, 1000)))
        data[4:8] = data[40:44] = b"\xff\xff\xff\xff"
        source = self.write("unfinished.wav", bytes(data[:-200]))
        self.assertEqual(self.info(source)["frames"], "900")

    def test_unwritable_output_and_bad_usage(self):
        source = self.write("tone.wav", pcm_wave(sine(800, 1000)))
        result = self.tool("encode", source, self.path("no/such/folder/out.wav"))
        self.assertEqual(result.returncode, 1)
        self.assertIn("cannot write", result.stderr)
        for args in (["encode", source], ["encode", source, "a.wav", "b.wav"], ["encode", "--loud", source, "x.wav"],
                     ["decode", source], ["info"], ["info", source, source]):
            self.assertEqual(self.tool(*args).returncode, 2, args)

    def test_encode_replaces_an_existing_output_only_when_done(self):
        source = self.write("tone.wav", pcm_wave(sine(1600, 1000)))
        out = self.write("out.wav", b"old")
        self.tool_ok("encode", source, out)
        with open(out, "rb") as f:
            self.assertEqual(f.read(4), b"RIFF")
        self.assertEqual(os.path.getsize(out), 48 + 5 * 65 + 1)  # with the pad byte
        self.assertEqual(oct(os.stat(out).st_mode & 0o777), oct(0o666 & ~self.umask()))

    @staticmethod
    def umask():
        mask = os.umask(0)
        os.umask(mask)
        return mask


if __name__ == "__main__":
    quillo_script.main()
