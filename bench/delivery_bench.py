#!/usr/bin/python3
"""Speed of the whole delivery of a 60 s recording: `quillo-tool send` copies it
into the spool, levels it, encodes it to GSM 06.10 and mails it to an aiosmtpd
server on loopback. Compared with sox converting the same file to GSM alone,
and with `quillo-tool encode --level` (the conversion without the spool and
the mail). The three commands run in turn, RUNS times; the script prints the
median processor time (user + system) and elapsed time of each, and the
median of the pairwise processor-time ratios send/sox and encode/sox. The
loopback server's own time is not part of the processor time.

    /usr/bin/python3 bench/delivery_bench.py [BUILD_DIR] [RUNS]
"""

import os
import resource
import statistics
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "mail"))
import spool_support  # noqa: E402

build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build")
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 11
tool = os.path.join(build, "tools", "quillo-tool")
if not os.access(tool, os.X_OK):
    sys.exit(f"build quillo-tool first ({tool})")

work = tempfile.mkdtemp(prefix="quillo-bench-")
try:
    env = dict(os.environ, QUILLO_HOME=os.path.join(work, "home"), HOME=work,
               XDG_CONFIG_HOME=os.path.join(work, "config"))

    def run(*args):
        subprocess.run(list(args), check=True, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    voice = os.path.join(work, "voice.wav")
    run("espeak-ng", "-w", voice, "Hello, this is a voice message about the meeting on Thursday afternoon. "
        "Please call me back when you get this, and bring the figures for March.")
    speech = {
        "44100 Hz stereo": os.path.join(work, "speech44k.wav"),
        "8000 Hz mono": os.path.join(work, "speech8k.wav"),
    }
    run("sox", voice, "-r", "44100", "-c", "2", "-b", "16", speech["44100 Hz stereo"], "repeat", "12", "trim", "0",
        "1:00", "gain", "-n", "-14")
    run("sox", voice, "-r", "8000", "-c", "1", "-b", "16", speech["8000 Hz mono"], "repeat", "12", "trim", "0",
        "1:00", "gain", "-n", "-14")

    def timed(*args):
        """(processor seconds, elapsed seconds) of one run."""
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        began = time.perf_counter()
        run(*args)
        elapsed = time.perf_counter() - began
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        return after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime, elapsed

    with spool_support.SmtpServer() as server:
        spool_support.point_at(lambda *args: run(tool, *args), server.port)
        for name, path in speech.items():
            commands = {
                "send": (tool, "send", "a@example.org", path),
                "encode --level": (tool, "encode", "--level", path, os.path.join(work, "ours.wav")),
                "sox": ("sox", path, "-r", "8000", "-c", "1", "-e", "gsm-full-rate", os.path.join(work, "sox.wav")),
            }
            times = {key: [] for key in commands}
            for _ in range(runs):
                for key, command in commands.items():
                    times[key].append(timed(*command))
            print(f"60 s {name}, {runs} runs (median processor s / elapsed s):")
            for key in commands:
                cpu = statistics.median(t[0] for t in times[key])
                wall = statistics.median(t[1] for t in times[key])
                print(f"  {key:15} {cpu:.3f} / {wall:.3f}")
            for key in ("send", "encode --level"):
                ratios = [ours[0] / max(theirs[0], 1e-3) for ours, theirs in zip(times[key], times["sox"])]
                print(f"  {key}/sox processor time: median {statistics.median(ratios):.2f} "
                      f"(range {min(ratios):.2f}-{max(ratios):.2f})")
        delivered = len(server.recorder.received())
        print(f"{delivered} messages received by the loopback server")
finally:
    shutil.rmtree(work, True)
