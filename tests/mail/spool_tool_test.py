"""quillo-tool send and spool against a real SMTP server (aiosmtpd) on loopback:
speech in, mail out, checked with Python's email package and decoded by sox."""

import calendar
import email
import email.policy
import os
import signal
import subprocess
import sys
import tempfile
import time

import numpy as np

HERE = os.path.dirname(__file__)
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "audio"))
sys.path.insert(0, HERE)
import quillo_script  # noqa: E402
import spool_support  # noqa: E402
from speech_quality import make_speech, read_wav  # noqa: E402

RECORDED_AT = calendar.timegm((2007, 2, 9, 9, 14, 5))
EXPLANATION_START = 'Attached is a voice email message (a "quillo").'

SPEECH = {}


def setUpModule():
    folder = tempfile.mkdtemp(prefix="quillo-speech-")
    SPEECH["folder"] = folder
    SPEECH[(44100, 2)] = make_speech(folder, "speech44k.wav", 44100, 2, voices=("en",))
    SPEECH[(8000, 1)] = make_speech(folder, "speech8k.wav", 8000, 1, voices=("en",))


def tearDownModule():
    import shutil
    shutil.rmtree(SPEECH["folder"], True)


class SpoolToolTest(spool_support.mail_test_case(quillo_script.HomeTestCase)):
    def input_copy(self, key=(8000, 1), name="message.wav"):
        path = os.path.join(self.work, name)
        with open(SPEECH[key], "rb") as source, open(path, "wb") as target:
            target.write(source.read())
        os.utime(path, (RECORDED_AT, RECORDED_AT))
        return path

    def data_file(self, name, text):
        os.makedirs(self.data_folder(), exist_ok=True)
        with open(os.path.join(self.data_folder(), name), "w") as f:
            f.write(text)

    def spool_path(self):
        return os.path.join(self.data_folder(), "qusend.lst")

    def spool_folder_files(self):
        return sorted(os.listdir(os.path.join(self.data_folder(), "Send Spool")))

    def messages(self):
        return [(to, email.message_from_bytes(content, policy=email.policy.default))
                for to, content in self.server.recorder.received()]

    def test_speech_is_levelled_encoded_and_mailed(self):
        self.data_file("EmailText.txt", "Please call back.\n")
        for index, key in enumerate([(44100, 2), (8000, 1)]):
            with self.subTest(rate=key[0], channels=key[1]):
                source = self.input_copy(key)
                result = self.tool_ok("send", "a@example.org", source)
                lines = [line.split(" ", 1)[1] for line in result.stdout.splitlines() if line[:2].isdigit()]
                self.assertEqual(lines, ["Compressing audio with gain control...", "Sending file to : a@example.org",
                                         "Email successfully sent to : a@example.org"])
                self.assertTrue(os.path.exists(source))  # the user's file stays
                self.assertEqual(os.path.getsize(self.spool_path()), 0)
                self.assertEqual(self.spool_folder_files(), [])

                to, message = self.messages()[index]
                self.assertEqual(to, ["a@example.org"])
                self.assertEqual(message["Subject"], "Quillo Voice Message")
                text = message.get_body(("plain",)).get_content().replace("\r\n", "\n")
                self.assertTrue(text.startswith("Please call back.\n\n---\n" + EXPLANATION_START), text[:80])
                attachments = list(message.iter_attachments())
                self.assertEqual(len(attachments), 1)
                self.assertEqual(attachments[0].get_filename(), f"quillo{index + 1} 2007-02-09 09-14-05.wav")
                gsm = os.path.join(self.work, "attachment.wav")
                with open(gsm, "wb") as f:
                    f.write(attachments[0].get_content())
                rate, channels, samples = spool_support.decode_to_samples(gsm, self.work)
                self.assertEqual((rate, channels), (8000, 1))
                in_rate, _, original = read_wav(SPEECH[key])
                # As long as the input, up to the padding of the last 320-sample GSM block.
                excess = len(samples) / 8000 - len(original) / in_rate
                self.assertTrue(-0.005 < excess < 0.041, excess)
                peak = int(np.abs(samples.astype(np.int32)).max()) / 32768
                self.assertTrue(0.4 < peak < 0.6, peak)

        with open(os.path.join(self.data_folder(), "Logs", os.listdir(os.path.join(self.data_folder(), "Logs"))[0]),
                  "rb") as f:
            log = f.read().decode("utf-16-le")
        for line in ("Compressing audio with gain control...", "Sending file to : a@example.org",
                     "Email successfully sent to : a@example.org"):
            self.assertEqual(log.count(f" {line}\r\n"), 2, line)

    def test_a_group_gets_one_message_per_member(self):
        self.data_file("Groups.txt", "Family\nTeam\n")
        self.data_file("Team-Emails.txt", "ann@example.org\n\"bob@example.org\"\ncid@example.org\n")
        result = self.tool_ok("send", "team", self.input_copy())
        self.assertEqual(sorted(to for to, _ in self.messages()),
                         [["ann@example.org"], ["bob@example.org"], ["cid@example.org"]])
        names = {message.get_body(("plain",)) and next(message.iter_attachments()).get_filename()
                 for _, message in self.messages()}
        self.assertEqual(len(names), 1)  # the same attachment for each
        self.assertEqual(result.stdout.count("Bulk e-mail successfully sent to group : team"), 1)

    def test_a_server_down_at_first_gets_the_message_once_it_is_up(self):
        self.tool_ok("setting", "set", "Email", "MailSMTPHost", f"127.0.0.1:{spool_support.free_port()}")
        source = self.input_copy()
        result = self.tool("send", "a@example.org", source)
        self.assertEqual(result.returncode, 3, result.stderr)
        self.assertIn("not delivered yet", result.stderr)
        self.assertIn("Could not send to a@example.org: the mail server could not be reached. Trying again at",
                      result.stdout)
        self.assertNotIn("Cannot send the Recording", result.stdout)
        # Queued with its state; the recording waits in the spool folder.
        listing = self.tool_ok("spool", "list").stdout.splitlines()
        path, recipients, state = listing[-1].split("\t")
        self.assertEqual(recipients, "a@example.org")
        self.assertTrue(state.startswith("waiting after 1 attempt(s), next at "), state)
        self.assertEqual(self.spool_folder_files(), ["quillo1.wav"])

        # The server is back; once the first wait (a "minute") has passed, the record goes.
        spool_support.point_at(self.tool_ok, self.server.port)
        time.sleep(spool_support.RETRY_MINUTE_MS / 1000 + 0.05)
        result = self.tool_ok("spool", "run")
        self.assertIn("Email successfully sent to : a@example.org", result.stdout)
        self.assertEqual([to for to, _ in self.messages()], [["a@example.org"]])
        self.assertEqual(self.spool_folder_files(), [])
        self.assertEqual(os.path.getsize(self.spool_path()), 0)
        self.assertFalse(os.path.exists(self.spool_path() + ".state"))

    def test_interrupt_keeps_the_record_queued_by_its_group_name(self):
        self.data_file("Groups.txt", "Team\n")
        self.data_file("Team-Emails.txt", "ann@example.org\n")
        self.server.recorder.stall.set()
        process = subprocess.Popen([quillo_script.tool_path(), "send", "Team", self.input_copy()], env=self.env,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.assertTrue(self.server.recorder.rcpt_seen.wait(30))
        process.send_signal(signal.SIGINT)
        out, err = process.communicate(timeout=10)
        self.assertEqual(process.returncode, 1, err)
        self.assertIn("stopped", err)
        self.assertNotIn("successfully", out)

        listing = self.tool_ok("spool", "list").stdout.splitlines()
        self.assertIn("start counter: 0", listing)
        self.assertIn("records: 1", listing)
        path, recipients, state = listing[-1].split("\t")
        self.assertEqual(recipients, "Team")
        self.assertEqual(state, "queued")
        self.assertEqual(os.path.basename(path), "quillo1.wav")
        self.assertTrue(os.path.exists(path))

        self.server.recorder.stall.clear()
        result = self.tool_ok("spool", "run")
        self.assertIn("Bulk e-mail successfully sent to group : Team", result.stdout)
        self.assertEqual([to for to, _ in self.messages()], [["ann@example.org"]])
        self.assertEqual(self.spool_folder_files(), [])

    def test_list_and_startup_read_a_spool_written_elsewhere(self):
        spool_folder = os.path.join(self.data_folder(), "Send Spool")
        os.makedirs(spool_folder, exist_ok=True)
        records = []
        for number, to in ((7, "ann@example.org"), (8, "bob@example.org,cid@example.org")):
            path = os.path.join(spool_folder, f"quillo{number}.wav")
            with open(self.input_copy(), "rb") as source, open(path, "wb") as target:
                target.write(source.read())
            records.append((path, to))
        with open(self.spool_path(), "wb") as f:
            f.write(spool_support.spool_bytes(1, records))

        listing = self.tool_ok("spool", "list").stdout.splitlines()
        self.assertEqual(listing[1:], ["format: 1", "start counter: 1", "record size: 484", "records: 2",
                                       f"{records[0][0]}\t{records[0][1]}\tqueued",
                                       f"{records[1][0]}\t{records[1][1]}\tqueued"])
        result = self.tool_ok("spool", "run", "--startup")
        self.assertIn("start counter 1 raised to 2, 2 record(s) to deliver", result.stdout)
        self.assertEqual([to for to, _ in self.messages()],
                         [["ann@example.org"], ["bob@example.org", "cid@example.org"]])
        self.assertEqual(self.spool_folder_files(), [])

        # After two starts without progress the head record goes to "Failed"; the others are delivered.
        head = os.path.join(spool_folder, "quillo9.wav")
        with open(self.input_copy(), "rb") as source, open(head, "wb") as target:
            target.write(source.read())
        other = os.path.join(spool_folder, "quillo10.wav")
        with open(self.input_copy(), "rb") as source, open(other, "wb") as target:
            target.write(source.read())
        with open(self.spool_path(), "wb") as f:
            f.write(spool_support.spool_bytes(2, [(head, "dan@example.org"), (other, "eve@example.org")]))
        result = self.tool_ok("spool", "run", "--startup")
        self.assertIn("2 starts without progress; quillo9.wav moved to the Failed folder as quillo9.wav, "
                      "1 other record(s) to deliver", result.stdout)
        self.assertEqual([to for to, _ in self.messages()][2:], [["eve@example.org"]])
        failed = self.tool_ok("failed", "list").stdout.splitlines()
        self.assertEqual(failed[1:], ["recordings: 1",
                                      "quillo9.wav\tdan@example.org\tQuillo stopped twice while sending it"])

    def test_parallel_sends_each_deliver_their_own_recording(self):
        # Each input carries its own time, which names its attachment: who got what is plain to see.
        rounds, senders = 5, 4
        for round_ in range(rounds):
            processes = []
            for sender in range(senders):
                source = self.input_copy(name=f"message{sender}.wav")
                stamp = RECORDED_AT + 60 * (senders * round_ + sender)
                os.utime(source, (stamp, stamp))
                # The copy must be taken before the next input is written over it.
                to = f"r{round_}s{sender}@example.org"
                source_for = os.path.join(self.work, f"in-{round_}-{sender}.wav")
                os.rename(source, source_for)
                processes.append((to, stamp, subprocess.Popen(
                    [quillo_script.tool_path(), "send", to, source_for], env=self.env,
                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)))
            for to, _, process in processes:
                out, err = process.communicate(timeout=120)
                # A send whose record another worker delivered says so and exits 1; nothing else may fail.
                if process.returncode != 0:
                    self.assertIn("delivered by another worker", err, out)
        by_recipient = {}
        for to, message in self.messages():
            self.assertEqual(len(to), 1)
            by_recipient.setdefault(to[0], []).append(next(message.iter_attachments()).get_filename())
        self.assertEqual(len(by_recipient), rounds * senders)
        for round_ in range(rounds):
            for sender in range(senders):
                stamp = time.strftime("%Y-%m-%d %H-%M-%S",
                                      time.gmtime(RECORDED_AT + 60 * (senders * round_ + sender)))
                names = by_recipient[f"r{round_}s{sender}@example.org"]
                self.assertEqual(len(names), 1, names)
                self.assertTrue(names[0].endswith(f" {stamp}.wav"), (names, stamp))
        self.assertEqual(self.spool_folder_files(), [])

    def test_permanent_failures_go_to_failed_and_resend_delivers_them(self):
        self.data_file("Groups.txt", "Team\nNobody\n")
        self.data_file("Team-Emails.txt", "ann@example.org\nbob@example.org\ncid@example.org\n")
        self.server.recorder.reject.add("bob@example.org")

        # One member refused: the others get it once, the refused one is named, the recording kept for him.
        result = self.tool("send", "Team", self.input_copy())
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn(" ! The server refused bob@example.org: 550 no such user", result.stdout)
        self.assertIn("refused bob@example.org (550 no such user)", result.stderr)
        self.assertNotIn("Bulk e-mail successfully sent", result.stdout)
        self.assertEqual(sorted(to for to, _ in self.messages()), [["ann@example.org"], ["cid@example.org"]])

        # Two recipients in one message, one refused: delivered to the other only, and said so.
        result = self.tool("send", "dan@example.org,bob@example.org", self.input_copy())
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn(" ! The server refused bob@example.org: 550 no such user", result.stdout)
        self.assertNotIn("successfully sent", result.stdout)
        self.assertEqual(self.messages()[-1][0], ["dan@example.org"])

        # A group without a member file sends nothing and says so.
        result = self.tool("send", "Nobody", self.input_copy())
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("the group Nobody has no member addresses", result.stdout)
        self.assertEqual(len(self.messages()), 3)

        listing = self.tool_ok("failed", "list").stdout.splitlines()
        self.assertEqual(listing[1:], [
            "recordings: 3",
            "quillo1.wav\tbob@example.org\tthe server refused the recipient (550 no such user)",
            "quillo2.wav\tbob@example.org\tthe server refused the recipient (550 no such user)",
            "quillo3.wav\tNobody\tthe group Nobody has no member addresses",
        ])
        self.assertEqual(self.spool_folder_files(), [])

        # Resent to a corrected address: delivered as send does, and gone from "Failed".
        result = self.tool_ok("failed", "resend", "quillo1.wav", "robert@example.org")
        self.assertIn("Email successfully sent to : robert@example.org", result.stdout)
        self.assertEqual(self.messages()[-1][0], ["robert@example.org"])
        attachment = next(self.messages()[-1][1].iter_attachments()).get_filename()
        self.assertTrue(attachment.endswith(" 2007-02-09 09-14-05.wav"), attachment)
        listing = self.tool_ok("failed", "list").stdout.splitlines()
        self.assertEqual([line.split("\t")[0] for line in listing[2:]], ["quillo2.wav", "quillo3.wav"])
        self.assertEqual(self.spool_folder_files(), [])
        # Without new recipients it goes to those it failed for: still refused, so back to "Failed".
        result = self.tool("failed", "resend", "quillo2.wav")
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(len(self.tool_ok("failed", "list").stdout.splitlines()), 4)
        result = self.tool("failed", "resend", "quillo9.wav")
        self.assertEqual(result.returncode, 1)
        self.assertIn("no recording quillo9.wav", result.stderr)

    def test_a_send_killed_before_its_record_is_queued_leaves_its_recording_to_failed(self):
        shim = os.path.join(quillo_script.build_dir(), "tests", "mail", "libquillo_slow_fsync.so")
        mark = os.path.join(self.work, "fsyncs")
        env = dict(self.env, LD_PRELOAD=shim, QUILLO_TEST_FSYNC_DELAY_MS="300", QUILLO_TEST_FSYNC_MARK=mark)
        env["ASAN_OPTIONS"] = (self.env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0").lstrip(":")
        process = subprocess.Popen([quillo_script.tool_path(), "send", "a@example.org", self.input_copy()], env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # The first fsync is the copy's: the recording is written, no record names it yet.
        deadline = time.monotonic() + 30
        while not os.path.exists(mark) and time.monotonic() < deadline and process.poll() is None:
            time.sleep(0.005)
        process.kill()
        process.wait()
        self.assertEqual(self.spool_folder_files(), ["quillo1.wav"])
        self.assertFalse(os.path.exists(self.spool_path()) and os.path.getsize(self.spool_path()) > 8)

        result = self.tool_ok("spool", "run", "--startup")
        self.assertIn("1 recording(s) no record named moved to the Failed folder", result.stdout)
        self.assertEqual(self.spool_folder_files(), [])
        self.assertEqual(self.tool_ok("failed", "list").stdout.splitlines()[2:],
                         ["quillo1.wav\t\tnot queued: Quillo stopped before sending it"])
        self.assertEqual(self.server.recorder.received(), [])

    def test_refusals(self):
        source = self.input_copy()
        cases = [
            (("send", "not-an-address", source), 2, "not a valid address or group"),
            (("send", "a@example.org", os.path.join(self.work, "missing.wav")), 1, "missing.wav"),
            (("send", "a@example.org"), 2, "usage"),
            (("spool", "run", "--now"), 2, "usage"),
        ]
        for args, code, text in cases:
            with self.subTest(args=args):
                result = self.tool(*args)
                self.assertEqual(result.returncode, code, result.stderr)
                self.assertIn(text, result.stderr)
        self.assertFalse(os.path.exists(self.spool_path()))

        # Recipients that do not fit the record's 119 characters: refused, not cut.
        long_to = "ann@example.org," + "b" * 60 + "@" + "c" * 39 + ".org"
        self.assertEqual(len(long_to), 120)
        result = self.tool("send", long_to, source)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("longer than 119 characters", result.stderr)
        self.assertFalse(os.path.exists(self.spool_path()))
        self.assertFalse(os.path.exists(os.path.join(self.data_folder(), "Send Spool")))  # no name was taken

        # A home so deep that the recording's path cannot fit the spool record: refused, not cut.
        deep = os.path.join(self.work, "d" * 60, "e" * 40)
        env = dict(self.env, QUILLO_HOME=deep)
        result = self.tool("send", "a@example.org", source, env=env)
        self.assertEqual(result.returncode, 1)
        self.assertIn("longer than 119 characters", result.stderr)
        self.assertEqual(os.listdir(os.path.join(deep, "Documents", "Quillo", "Send Spool")), [])
        self.assertFalse(os.path.exists(os.path.join(deep, "Documents", "Quillo", "qusend.lst")))
        self.assertEqual(self.server.recorder.received(), [])


if __name__ == "__main__":
    quillo_script.main()
