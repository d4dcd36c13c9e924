#!/usr/bin/python3
"""Speed of the whole delivery of a 60 s recording: `quillo-tool send` copies it
into the spool, levels it, encodes it to GSM 06.10 and mails it to an aiosmtpd
server on loopback. Compared with sox converting the same file to GSM alone,
and with `quillo-tool encode --level` (the conversion without the spool and
the mail). Each timing is the best of several runs.

    /usr/bin/python3 bench/delivery_bench.py [BUILD_DIR] [RUNS]
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "mail"))
import spool_support  # noqa: E402

build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build")
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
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

    def best_of(*args):
        best = None
        for _ in range(runs):
            began = time.perf_counter()
            run(*args)
            elapsed = time.perf_counter() - began
            best = elapsed if best is None else min(best, elapsed)
        return best

    with spool_support.SmtpServer() as server:
        spool_support.point_at(lambda *args: run(tool, *args), server.port)
        for name, path in speech.items():
            send = best_of(tool, "send", "a@example.org", path)
            encode = best_of(tool, "encode", "--level", path, os.path.join(work, "ours.wav"))
            sox = best_of("sox", path, "-r", "8000", "-c", "1", "-e", "gsm-full-rate", os.path.join(work, "sox.wav"))
            print(f"60 s {name}: quillo-tool send {send:.3f} s (whole job: spool, level, GSM, mail to loopback), "
                  f"encode --level {encode:.3f} s, sox to GSM {sox:.3f} s; send/sox = {send / sox:.2f}")
        delivered = len(server.recorder.received())
        print(f"{delivered} messages received by the loopback server")
finally:
    shutil.rmtree(work, True)
