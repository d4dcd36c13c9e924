#!/usr/bin/python3
"""Makes the seed corpora of the fuzz targets (tests/fuzz/corpus/NAME/).

    make_corpus.py BUILD_DIR

The WAV seeds are recorded and converted by quillo-tool itself (a scripted
tone device, then encode and decode); the other formats are written here
after the layouts the readers expect. Seeds are kept small: the fuzzer grows
them."""

import math
import os
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")


def put(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def riff(fmt, data, extra=b""):
    chunks = b"fmt " + struct.pack("<I", len(fmt)) + fmt + extra + b"data" + struct.pack("<I", len(data)) + data
    if len(data) % 2:
        chunks += b"\0"
    return b"RIFF" + struct.pack("<I", len(chunks) + 4) + b"WAVE" + chunks


def fmt_body(tag, channels, rate, bits, extensible_tag=None, valid=None):
    align = channels * ((bits + 7) // 8)
    body = struct.pack("<HHIIHH", tag, channels, rate, rate * align, align, bits)
    if extensible_tag is not None:
        guid = struct.pack("<I", extensible_tag) + bytes.fromhex("000010008000 00aa00389b71".replace(" ", ""))
        body += struct.pack("<HHI", 22, valid or bits, 4 if channels == 1 else 3) + guid
    return body


def wav_seeds(build):
    tool = os.path.join(build, "tools", "quillo-tool")
    with tempfile.TemporaryDirectory() as home:
        env = dict(os.environ, QUILLO_HOME=home, QUILLO_CAPTURE_DEVICES="Mic|tone:440|any", QUILLO_CAPTURE_PACE="4")
        recorded = os.path.join(home, "tone.wav")
        subprocess.run([tool, "record", recorded, "--seconds", "0.05"], env=env, check=True, capture_output=True)
        gsm = os.path.join(home, "tone-gsm.wav")
        subprocess.run([tool, "encode", recorded, gsm], env=env, check=True)
        for name, path in (("pcm16.wav", recorded), ("gsm.wav", gsm)):
            with open(path, "rb") as f:
                put("wav_reader", name, f.read())
    tone = [math.sin(2 * math.pi * 440 * k / 8000) * 0.5 for k in range(64)]
    put("wav_reader", "pcm8-stereo.wav",
        riff(fmt_body(1, 2, 11025, 8), bytes(int(128 + 100 * v) for v in tone for _ in range(2))))
    put("wav_reader", "pcm24.wav",
        riff(fmt_body(1, 1, 44100, 24), b"".join(struct.pack("<i", int(v * 2**23))[:3] for v in tone)))
    put("wav_reader", "pcm32-extensible.wav",
        riff(fmt_body(0xFFFE, 1, 48000, 32, 1, 24), b"".join(struct.pack("<i", int(v * 2**31)) for v in tone)))
    put("wav_reader", "float.wav", riff(fmt_body(3, 1, 16000, 32), b"".join(struct.pack("<f", v) for v in tone)))
    put("wav_reader", "float-extensible-stereo.wav",
        riff(fmt_body(0xFFFE, 2, 22050, 32, 3), b"".join(struct.pack("<f", v) * 2 for v in tone)))
    unfinished = bytearray(riff(fmt_body(1, 1, 8000, 16), b"".join(struct.pack("<h", int(v * 20000)) for v in tone)))
    unfinished[4:8] = unfinished[40:44] = b"\xff\xff\xff\xff"
    put("wav_reader", "unfinished.wav", bytes(unfinished))


def utf16_field(text):
    units = text.encode("utf-16-le")[: 2 * 119]
    return units + b"\0" * (240 - len(units))


def spool_seeds():
    header = struct.pack("<HHI", 1, 0, 484)
    record = lambda path, to: b"\0" * 4 + utf16_field(path) + utf16_field(to)
    put("spool", "empty", b"")
    put("spool", "header-only", header)
    put("spool", "one", header + record("/home/u/.local/share/Quillo/quillo1.wav", "bob@example.org"))
    put("spool", "two-started-once", struct.pack("<HHI", 1, 1, 484) +
        record("/tmp/quillo2.wav", "team") + record("/tmp/quillo3.wav", "a@b.example, \"c d\" <c@d.example>"))
    put("spool", "cut", header + record("/tmp/q.wav", "x@y.example")[:300])


def smtp_seeds():
    put("smtp_reply", "greeting", b"220 mail.example.org ESMTP ready\r\n")
    put("smtp_reply", "ehlo", b"250-mail.example.org\r\n250-SIZE 10240000\r\n250-STARTTLS\r\n250-AUTH PLAIN LOGIN\r\n"
        b"250 8BITMIME\r\n")
    put("smtp_reply", "dialogue", b"250 ok\r\n354 go ahead\r\n250 queued as 12345\r\n221 bye\r\n")
    put("smtp_reply", "bare-newlines", b"550-no such\n550 user\n")
    put("smtp_reply", "long-line", b"250 " + b"x" * 300 + b"\r\n")


def dns_name(name):
    out = b""
    for label in name.split("."):
        out += bytes([len(label)]) + label.encode()
    return out + b"\0"


def mx_seeds():
    question = dns_name("example.org") + struct.pack(">HH", 15, 1)

    def reply(answers, rcode=0):
        body = b""
        for preference, host in answers:
            data = struct.pack(">H", preference) + dns_name(host)
            body += struct.pack(">HHHIH", 0xC00C, 15, 1, 300, len(data)) + data
        return struct.pack(">HHHHHH", 0x1234, 0x8180 | rcode, 1, len(answers), 0, 0) + question + body

    put("mx_reply", "two", reply([(10, "mx1.example.org"), (5, "mx0.example.org")]))
    put("mx_reply", "null-mx", reply([(0, "")]))
    put("mx_reply", "nxdomain", reply([], rcode=3))
    compressed = reply([(10, "mx1.example.org")])
    put("mx_reply", "pointer", compressed[:-len(dns_name("mx1.example.org"))] + b"\x03mx1\xc0\x0c")


def group_seeds():
    put("groups", "names", b"Team\nFamily\r\nfriends\n")
    put("groups", "members", b"bob@example.org, \"Carol C\" <carol@example.org>\n\"a \"\"quoted\"\" one\",x@y.example\n")
    put("groups", "blanks", b"\n\n  ,, \t,\"\"\n")


def settings_seeds():
    put("settings_value", "number", b"\x00 -42")
    put("settings_value", "switch", b"\x01" + b"0")
    put("settings_value", "dword", b"\x02\x10\x00\x00\x00")
    put("settings_value", "text-with-nul", b"\x00Reply\x00rest")
    put("settings_value", "utf8", "\x05Grüße, 日本語 ✓".encode())


if __name__ == "__main__":
    wav_seeds(sys.argv[1])
    spool_seeds()
    smtp_seeds()
    mx_seeds()
    group_seeds()
    settings_seeds()
