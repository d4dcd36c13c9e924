"""Our GSM 06.10 WAV files against independent coders: sox and ffmpeg with
libgsm, and ffmpeg's own decoder, on synthetic speech."""

import os
import shutil
import sys
import tempfile
import unittest

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
sys.path.insert(0, os.path.dirname(__file__))
import quillo_script  # noqa: E402
from speech_quality import make_speech, mono, read_wav, run, segmental_snr  # noqa: E402


def sox_decode(path, out):
    run("sox", path, "-e", "signed-integer", "-b", "16", out)
    return out


def ffmpeg_decode(path, out, decoder=None):
    args = ["ffmpeg", "-nostdin", "-v", "error", "-y"]
    if decoder:
        args += ["-c:a", decoder]
    run(*args, "-i", path, "-c:a", "pcm_s16le", out)
    return out


class GsmInteropTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="quillo-gsm-")
        cls.speech = make_speech(cls.folder)
        cls.reference = mono(cls.speech)
        # libgsm's own round trip, the quality to match.
        cls.libgsm_file = cls.file("libgsm.wav")
        run("sox", cls.speech, "-r", "8000", "-c", "1", "-e", "gsm-full-rate", cls.libgsm_file)
        cls.libgsm_round_trip = segmental_snr(cls.reference, mono(sox_decode(cls.libgsm_file, cls.file("libgsm-dec.wav"))))
        cls.ours = cls.file("ours.wav")
        cls.tool("encode", cls.speech, cls.ours)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, True)

    @classmethod
    def file(cls, name):
        return os.path.join(cls.folder, name)

    @classmethod
    def tool(cls, *args):
        return run(quillo_script.tool_path(), *args)

    def test_libgsm_round_trip_is_in_the_expected_range(self):
        # Guards the measure itself: if this moves, the comparison below means little.
        self.assertGreater(self.libgsm_round_trip, 8.0)
        self.assertLess(self.libgsm_round_trip, 13.0)

    def test_our_files_decode_with_every_decoder_at_libgsm_quality(self):
        decoded = {
            "sox": sox_decode(self.ours, self.file("ours-sox.wav")),
            "ffmpeg": ffmpeg_decode(self.ours, self.file("ours-ffmpeg.wav")),
            "ffmpeg libgsm": ffmpeg_decode(self.ours, self.file("ours-ffmpeg-libgsm.wav"), "libgsm_ms"),
        }
        frames = len(self.reference)
        for name, path in decoded.items():
            rate, channels, data = read_wav(path)
            self.assertEqual((rate, channels), (8000, 1), name)
            self.assertEqual(len(data), (frames + 319) // 320 * 320, name)
            snr = segmental_snr(self.reference, data[:, 0].astype(np.float64))
            print(f"\n{name} decoding our file: {snr:.2f} dB segmental SNR"
                  f" (libgsm round trip {self.libgsm_round_trip:.2f} dB)")
            self.assertGreaterEqual(snr, self.libgsm_round_trip - 0.5, name)

    def test_our_decoder_matches_libgsm_on_files_others_wrote(self):
        ffmpeg_file = self.file("ffmpeg-libgsm.wav")
        run("ffmpeg", "-nostdin", "-v", "error", "-y", "-i", self.speech, "-c:a", "libgsm_ms", "-ar", "8000",
            "-ac", "1", ffmpeg_file)
        for name, path in (("sox", self.libgsm_file), ("ffmpeg", ffmpeg_file)):
            theirs = mono(sox_decode(path, self.file(f"{name}-by-libgsm.wav")))
            ours_path = self.file(f"{name}-by-us.wav")
            self.tool("decode", path, ours_path)
            ours = mono(ours_path)
            self.assertEqual(len(ours), len(theirs), name)
            difference = np.abs(ours - theirs)
            agreement = segmental_snr(theirs, ours)
            print(f"\nour decoder on {name}'s file: {agreement:.1f} dB against libgsm's decoder,"
                  f" mean difference {difference.mean():.1f}")
            # Our decoder's own inverse quantisation and de-emphasis round
            # slightly differently: close, not bit-exact.
            self.assertGreater(agreement, 25.0, name)
            self.assertLess(float(np.percentile(difference, 99)), 200.0, name)
            self.assertLess(float(difference.mean()), 30.0, name)

    def test_levelled_cd_quality_stereo_becomes_half_scale_gsm(self):
        stereo = make_speech(self.folder, "stereo.wav", rate=44100, channels=2, voices=("en",))
        quiet = self.file("quiet.wav")
        run("sox", stereo, quiet, "gain", "-n", "-12")  # peak at a quarter of full scale
        out = self.file("levelled.wav")
        self.tool("encode", "--level", quiet, out)
        rate, channels, data = read_wav(sox_decode(out, self.file("levelled-dec.wav")))
        self.assertEqual((rate, channels), (8000, 1))
        source_rate, _, source = read_wav(quiet)
        self.assertAlmostEqual(len(data) / rate, len(source) / source_rate, delta=0.05)
        # Levelled to half of full scale (the codec moves the peak a little).
        peak = float(np.max(np.abs(data.astype(np.float64))))
        self.assertGreater(peak, 0.4 * 32767)
        self.assertLess(peak, 0.7 * 32767)
        unlevelled = self.file("unlevelled.wav")
        self.tool("encode", quiet, unlevelled)
        _, _, plain = read_wav(sox_decode(unlevelled, self.file("unlevelled-dec.wav")))
        self.assertLess(float(np.max(np.abs(plain.astype(np.float64)))), 0.35 * 32767)


if __name__ == "__main__":
    quillo_script.main()
