"""Shared by the spool script tests: an aiosmtpd server on loopback that keeps
what it receives, the email settings that point quillo-tool at it, and an
independent reader of the spool file "qusend.lst"."""

import asyncio
import os
import shutil
import socket
import struct
import subprocess
import tempfile
import threading

from aiosmtpd.controller import Controller

HEADER = struct.Struct("<HHI")
RETRY_MINUTE_MS = 100
RECORD_SIZE = 484


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Recorder:
    """aiosmtpd handler: keeps (recipients, content) of every message. Addresses in
    `reject` are refused at RCPT; while `stall` is set every RCPT waits for it to clear."""

    def __init__(self):
        self.messages = []
        self.reject = set()
        self.tempfail_first = False  # answer 451 to the first RCPT of each address
        self.tempfailed = set()
        self.stall = threading.Event()
        self.rcpt_seen = threading.Event()
        self.lock = threading.Lock()

    async def handle_RCPT(self, server, session, envelope, address, options):
        self.rcpt_seen.set()
        while self.stall.is_set():
            await asyncio.sleep(0.05)
        if address in self.reject:
            return "550 no such user"
        if self.tempfail_first and address not in self.tempfailed:
            self.tempfailed.add(address)
            return "451 try again later"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        with self.lock:
            self.messages.append((list(envelope.rcpt_tos), envelope.content))
        return "250 OK"

    def received(self):
        with self.lock:
            return list(self.messages)


class SmtpServer:
    def __init__(self):
        self.recorder = Recorder()
        self.port = free_port()
        self.controller = Controller(self.recorder, hostname="127.0.0.1", port=self.port)

    def __enter__(self):
        self.controller.start()
        return self

    def __exit__(self, *exc):
        self.recorder.stall.clear()
        self.controller.stop()


def point_at(tool_ok, port):
    """Email settings for SMTP to 127.0.0.1:port, nothing taken from the machine."""
    for name, value in (("UseMAPI", "0"), ("MailSMTPHost", f"127.0.0.1:{port}"), ("SendDirect", "0"),
                        ("DefaultsSet", "1"), ("SMTPSecurity", "none")):
        tool_ok("setting", "set", "Email", name, value)


def parse_spool(data):
    """(counter, [(path, recipients)]) of a spool file's bytes; raises ValueError
    when they are neither empty nor a valid header followed by whole records."""
    if not data:
        return 0, []
    if len(data) < HEADER.size:
        raise ValueError(f"{len(data)} bytes: no whole header")
    fmt, counter, size = HEADER.unpack_from(data)
    if (fmt, size) != (1, RECORD_SIZE):
        raise ValueError(f"header {fmt}, {counter}, {size}")
    if (len(data) - HEADER.size) % RECORD_SIZE:
        raise ValueError(f"{len(data)} bytes: a cut record")
    records = []
    for start in range(HEADER.size, len(data), RECORD_SIZE):
        record = data[start:start + RECORD_SIZE]
        if record[:4] != b"\0\0\0\0":
            raise ValueError("reserved bytes set")
        fields = []
        for offset in (4, 244):
            units = record[offset:offset + 240]
            end = next((i for i in range(0, 240, 2) if units[i:i + 2] == b"\0\0"), None)
            if end is None:
                raise ValueError("string without terminator")
            fields.append(units[:end].decode("utf-16-le"))
        records.append(tuple(fields))
    return counter, records


def spool_bytes(counter, records):
    """A spool file written independently of Quillo."""
    data = HEADER.pack(1, counter, RECORD_SIZE)
    for path, recipients in records:
        record = b"\0" * 4
        for text in (path, recipients):
            units = text.encode("utf-16-le")
            record += units + b"\0" * (240 - len(units))
        data += record
    return data


def decode_to_samples(path, folder):
    """(rate, channels, int16 samples) of any WAV file sox reads, decoded by sox."""
    import numpy as np
    rate = int(subprocess.run(["sox", "--i", "-r", path], capture_output=True, text=True, check=True).stdout)
    channels = int(subprocess.run(["sox", "--i", "-c", path], capture_output=True, text=True, check=True).stdout)
    raw = os.path.join(folder, "decoded.raw")
    subprocess.run(["sox", path, "-t", "raw", "-e", "signed-integer", "-b", "16", raw], check=True)
    return rate, channels, np.fromfile(raw, dtype="<i2")


def mail_test_case(base):
    """A test case class on `base` (quillo_script.HomeTestCase): a work folder, no mail
    configuration of this machine, times in UTC, and a loopback server the email
    settings point at."""

    class MailTestCase(base):
        def setUp(self):
            super().setUp()
            self.work = tempfile.mkdtemp(prefix="quillo-spool-")
            self.addCleanup(shutil.rmtree, self.work, True)
            self.env["HOME"] = self.work
            self.env["XDG_CONFIG_HOME"] = os.path.join(self.work, "config")
            self.env["TZ"] = "UTC0"
            # A retry "minute" lasts this many milliseconds: a day of retries passes in seconds.
            self.env["QUILLO_RETRY_MINUTE_MS"] = str(RETRY_MINUTE_MS)
            self.server = SmtpServer().__enter__()
            self.addCleanup(self.server.__exit__)
            point_at(self.tool_ok, self.server.port)

    return MailTestCase
