"""Kills quillo-tool send and spool run with SIGKILL at random moments (during
the copy, the enqueue, the delivery with its retries and the spool's and the
state file's rewrites), starts it again, and checks that the spool file was
readable in every state seen, that every queued recording reached the SMTP
server at least once, and that no recording was left behind or deleted
unsent: one killed between its copy and its enqueue is in "Failed" after the
start-up check. The server refuses the first attempt for every address with
451, so that every message goes through a retry. Prints the kills, the
duplicates and the recordings recovered.

A preloaded shim slows every fsync and every truncation of a file and marks
each in a file, so that half of the kills can be aimed at the inside of a
chosen one: the syncs of the copy of the recording and of the writes of the
enqueue and the removals, and the moments when a file being rewritten has
lost its old contents. A spool rewritten in place rather than replaced loses
every queued record at such a moment, so the test finds that at any seed."""

import os
import random
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(__file__)
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, HERE)
import quillo_script  # noqa: E402
import spool_support  # noqa: E402

ROUNDS = 201  # 200 killed runs after the first, undisturbed one
TIME_BUDGET_S = 40  # the rounds stop early past this
FSYNC_DELAY_MS = 15


class SpoolWatcher(threading.Thread):
    """Reads the spool file over and over; keeps every recipient seen queued and
    every state that does not parse."""

    def __init__(self, path):
        super().__init__(daemon=True)
        self.path = path
        self.stop = threading.Event()
        self.seen = set()
        self.bad = []
        self.out_of_order = []
        self.states = 0

    def check(self, data):
        try:
            _, records = spool_support.parse_spool(data)
        except ValueError as error:
            self.bad.append((str(error), data[:16]))
            return []
        numbers = [int(to.split("@")[0][1:]) for _, to in records]
        if numbers != sorted(numbers):
            self.out_of_order.append(numbers)
        self.seen.update(to for _, to in records)
        self.states += 1
        return records

    def read_once(self):
        try:
            with open(self.path, "rb") as f:
                return self.check(f.read())
        except FileNotFoundError:
            return []

    def run(self):
        while not self.stop.is_set():
            self.read_once()


class SpoolCrashTest(spool_support.mail_test_case(quillo_script.HomeTestCase)):
    def setUp(self):
        super().setUp()
        self.speech = os.path.join(self.work, "speech.wav")
        voice = os.path.join(self.work, "voice.wav")
        subprocess.run(["espeak-ng", "-w", voice, "A short message."], check=True)
        subprocess.run(["sox", voice, "-r", "8000", "-c", "1", "-b", "16", self.speech], check=True)

        shim = os.path.join(quillo_script.build_dir(), "tests", "mail", "libquillo_slow_fsync.so")
        self.assertTrue(os.path.exists(shim), shim)
        self.mark = os.path.join(self.work, "fsyncs")
        self.crash_env = dict(self.env, LD_PRELOAD=shim, QUILLO_TEST_FSYNC_DELAY_MS=str(FSYNC_DELAY_MS),
                              QUILLO_TEST_FSYNC_MARK=self.mark)
        # Sanitizer builds: the shim is loaded before the sanitizer's runtime.
        self.crash_env["ASAN_OPTIONS"] = (self.env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0").lstrip(":")

    def start(self, *args):
        return subprocess.Popen([quillo_script.tool_path(), *args], env=self.crash_env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def kill_at_mark(self, process, kind, nth):
        """Kills the process inside its nth fsync ("s") or just after its nth
        truncation ("t"); true when it got that far."""
        while process.poll() is None:
            try:
                with open(self.mark, "rb") as f:
                    seen = f.read().count(kind.encode())
            except FileNotFoundError:
                seen = 0
            if seen >= nth:
                process.kill()
                process.wait()
                return True
        return False

    def test_kills_at_any_moment_lose_no_queued_recording(self):
        spool = os.path.join(self.data_folder(), "qusend.lst")
        temporary = spool + ".new"
        watcher = SpoolWatcher(spool)
        watcher.start()
        self.addCleanup(watcher.stop.set)

        # One undisturbed send gives the length of a whole run.
        began = time.monotonic()
        self.assertEqual(self.start("send", "r0@example.org", self.speech).wait(60), 0)
        whole_run = time.monotonic() - began
        self.server.recorder.tempfail_first = True

        rng = random.Random(int(os.environ.get("QUILLO_CRASH_SEED", "5")))
        kills = {"random": 0, "fsync": 0, "truncation": 0, "run": 0}
        left_mid_rewrite = 0
        finished = set(["r0@example.org"])
        deadline = time.monotonic() + TIME_BUDGET_S
        for round_number in range(1, ROUNDS):
            if time.monotonic() > deadline:
                break
            address = f"r{round_number}@example.org"
            mode = ("random", "fsync", "truncation", "run")[round_number % 4]
            if mode == "run" and not watcher.read_once():
                mode = "random"
            if os.path.exists(self.mark):
                os.unlink(self.mark)
            process = self.start("spool", "run") if mode == "run" else self.start("send", address, self.speech)
            if mode == "fsync":
                # A send syncs the copy of the recording (1), the enqueued spool before and after its
                # rename (2, 3), then each removal's new spool before and after its rename (4, 5, ...).
                self.kill_at_mark(process, "s", rng.randint(1, 5))
            elif mode == "truncation":
                # The enqueue's new spool, the delivery state, the encoded attachment, the removal's new spool.
                self.kill_at_mark(process, "t", rng.randint(1, 5))
            else:
                time.sleep(rng.uniform(0.0, whole_run * 1.1))
                process.kill()
                process.wait()
            if process.returncode in (0, 3) and mode != "run":
                finished.add(address)  # delivered, or queued for its retry
            else:
                kills[mode] += 1
            if os.path.exists(temporary):
                left_mid_rewrite += 1
            # Every state a restart can meet must be a whole spool.
            watcher.read_once()

        # The next start: recordings no record names go to "Failed"; then every retry runs out.
        final = subprocess.run([quillo_script.tool_path(), "spool", "run", "--startup"], env=self.env,
                               capture_output=True, text=True, timeout=120)
        for _ in range(100):
            if os.path.getsize(spool) == 0:
                break
            time.sleep(spool_support.RETRY_MINUTE_MS / 1000)
            final = subprocess.run([quillo_script.tool_path(), "spool", "run"], env=self.env, capture_output=True,
                                   text=True, timeout=120)
        watcher.stop.set()
        watcher.join()
        watcher.read_once()

        delivered = {to for recipients, _ in self.server.recorder.received() for to in recipients}
        copies = sum(len(recipients) for recipients, _ in self.server.recorder.received())
        failed = subprocess.run([quillo_script.tool_path(), "failed", "list"], env=self.env, capture_output=True,
                                text=True, check=True).stdout.splitlines()[2:]
        left_behind = os.listdir(os.path.join(self.data_folder(), "Send Spool"))
        lost = sorted((watcher.seen | finished) - delivered)
        print(f"\nkills {kills} ({sum(kills.values())} in all), {left_mid_rewrite} left a rewrite half done; "
              f"{watcher.states} spool states read; {len(watcher.seen | delivered)} recordings queued, "
              f"{len(delivered)} delivered, {copies - len(delivered)} delivered twice, {len(failed)} killed before "
              f"being queued recovered into Failed, {len(lost)} lost, {len(left_behind)} left behind",
              file=sys.stderr)

        self.assertEqual(watcher.bad, [])
        self.assertEqual(watcher.out_of_order, [])
        self.assertEqual(lost, [], final.stdout + final.stderr)
        self.assertEqual(os.path.getsize(spool), 0)
        self.assertEqual(left_behind, [])
        # Only recordings no record ever named are in "Failed", each kept whole.
        for line in failed:
            name, recipients, reason = line.split("\t")
            self.assertEqual((recipients, reason), ("", "not queued: Quillo stopped before sending it"), line)
            self.assertGreater(os.path.getsize(os.path.join(self.data_folder(), "Failed", name)), 44)
        self.assertGreater(kills["fsync"], 0)
        self.assertGreater(kills["truncation"], 0)


if __name__ == "__main__":
    quillo_script.main()
