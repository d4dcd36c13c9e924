"""The "AttachmentFormat" setting end to end: quillo-tool send levels and
encodes the recording in the chosen format and mails it to a loopback SMTP
server (aiosmtpd); the attachment's name, MIME type and tags are checked, and
ffmpeg decodes it."""

import calendar
import email
import email.policy
import json
import os
import sqlite3
import sys
import tempfile

import numpy as np

HERE = os.path.dirname(__file__)
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "audio"))
sys.path.insert(0, HERE)
import quillo_script  # noqa: E402
import spool_support  # noqa: E402
from speech_quality import make_speech, read_wav, run  # noqa: E402

RECORDED_AT = calendar.timegm((2007, 2, 9, 9, 14, 5))
SPEECH = {}


def setUpModule():
    folder = tempfile.mkdtemp(prefix="quillo-formats-")
    SPEECH["folder"] = folder
    SPEECH[16000] = make_speech(folder, "speech16k.wav", 16000, 1, voices=("en",))
    SPEECH[8000] = make_speech(folder, "speech8k.wav", 8000, 1, voices=("en",))
    SPEECH[44100] = make_speech(folder, "speech44k.wav", 44100, 2, voices=("en",))


def tearDownModule():
    import shutil
    shutil.rmtree(SPEECH["folder"], True)


# Setting value -> (extension, MIME type, ffprobe codec, rate the attachment is decoded at by source rate).
FORMATS = {
    "gsm": (".wav", "audio/wav", "gsm_ms", {16000: 8000, 8000: 8000, 44100: 8000}),
    "mp3": (".mp3", "audio/mpeg", "mp3", {16000: 16000, 8000: 16000, 44100: 16000}),
    "opus": (".opus", "audio/ogg", "opus", {16000: 48000, 8000: 48000, 44100: 48000}),
}


class AttachmentFormatTest(spool_support.mail_test_case(quillo_script.HomeTestCase)):
    def recording(self, rate):
        path = os.path.join(self.work, f"message{rate}.wav")
        with open(SPEECH[rate], "rb") as source, open(path, "wb") as target:
            target.write(source.read())
        os.utime(path, (RECORDED_AT, RECORDED_AT))
        return path

    def last_attachment(self):
        _, content = self.server.recorder.received()[-1]
        message = email.message_from_bytes(content, policy=email.policy.default)
        attachments = list(message.iter_attachments())
        self.assertEqual(len(attachments), 1)
        return attachments[0]

    def test_each_format_is_sent_named_typed_and_decodable(self):
        sent = 0
        for setting, (extension, mime, codec, decoded_rates) in FORMATS.items():
            self.tool_ok("setting", "set", "Email", "AttachmentFormat", setting)
            for rate in (16000, 8000, 44100):
                with self.subTest(format=setting, rate=rate):
                    self.tool_ok("send", "a@example.org", self.recording(rate))
                    sent += 1
                    attachment = self.last_attachment()
                    self.assertEqual(attachment.get_filename(), f"quillo{sent} 2007-02-09 09-14-05{extension}")
                    self.assertEqual(attachment.get_content_type(), mime)
                    if setting == "opus":
                        self.assertEqual(attachment.get_param("codecs"), "opus")
                    path = os.path.join(self.work, f"attachment{sent}{extension}")
                    with open(path, "wb") as f:
                        f.write(attachment.get_content())

                    probe = json.loads(run("ffprobe", "-v", "error", "-show_entries",
                                           "stream=codec_name,channels,sample_rate:format_tags:stream_tags",
                                           "-of", "json", path).stdout)
                    stream = probe["streams"][0]
                    self.assertEqual((stream["codec_name"], stream["channels"]), (codec, 1))
                    self.assertEqual(int(stream["sample_rate"]), decoded_rates[rate])
                    if setting != "gsm":
                        tags = {k.lower(): v for k, v in {**probe["format"].get("tags", {}),
                                                          **stream.get("tags", {})}.items()}
                        self.assertEqual(tags.get("title"), "Quillo Voice Message")
                        self.assertTrue(tags.get("date", "").startswith("2007-02-09"), tags)
                        self.assertIn("09:14", tags["date"])
                    decoded = os.path.join(self.work, f"decoded{sent}.wav")
                    run("ffmpeg", "-nostdin", "-v", "error", "-y", "-i", path, "-ac", "1", "-c:a", "pcm_s16le", decoded)
                    out_rate, channels, samples = read_wav(decoded)
                    source_rate, _, source = read_wav(SPEECH[rate])
                    # As long as the recording, up to the last GSM block or codec frame.
                    excess = len(samples) / out_rate - len(source) / source_rate
                    self.assertTrue(-0.005 < excess < 0.041, excess)
                    # Levelled to half of full scale before encoding.
                    peak = int(np.abs(samples.astype(np.int32)).max()) / 32768
                    self.assertTrue(0.4 < peak < 0.65, peak)
        self.assertEqual(len(self.server.recorder.received()), sent)

    def test_an_unknown_value_sends_gsm_and_each_delivery_reads_the_setting(self):
        # The tool refuses the value; a store written some other way may still hold it.
        self.assertEqual(self.tool("setting", "set", "Email", "AttachmentFormat", "flac").returncode, 2)
        self.tool_ok("setting", "set", "Email", "AttachmentFormat", "gsm")
        db = sqlite3.connect(os.path.join(self.home, "config", "registry.db"))
        with db:
            db.execute("UPDATE vals SET data = CAST('flac' AS BLOB) WHERE fold = 'attachmentformat'")
        db.close()
        self.assertEqual(self.tool_ok("setting", "get", "Email", "AttachmentFormat").stdout, "flac\n")
        self.tool_ok("send", "a@example.org", self.recording(16000))
        self.assertEqual(self.last_attachment().get_content_type(), "audio/wav")
        self.tool_ok("setting", "set", "Email", "AttachmentFormat", "OPUS")
        self.tool_ok("send", "a@example.org", self.recording(16000))
        self.assertEqual(self.last_attachment().get_filename()[-5:], ".opus")


if __name__ == "__main__":
    quillo_script.main()
