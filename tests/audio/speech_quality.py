"""Helpers for the audio script tests: test speech made with espeak-ng and
sox, WAV reading, and the segmental SNR."""

import os
import subprocess
import wave

import numpy as np

SENTENCES = [
    "Hello, this is a voice message about the meeting on Thursday afternoon.",
    "Please call me back when you get this, and bring the figures for March.",
    "The quick brown fox jumps over the lazy dog, twice, before breakfast.",
]


def run(*args):
    """Runs a program; fails with its error output when it fails."""
    result = subprocess.run(list(args), capture_output=True, text=True, timeout=300)
    if result.returncode != 0:
        raise AssertionError(f"{' '.join(args)} failed: {result.stderr}")
    return result


def make_speech(folder, name="speech.wav", rate=8000, channels=1, voices=("en", "en+f3")):
    """Spoken sentences in a few voices, converted by sox to 16-bit PCM."""
    parts = []
    for index, voice in enumerate(voices):
        raw = os.path.join(folder, f"voice{index}.wav")
        run("espeak-ng", "-v", voice, "-w", raw, " ".join(SENTENCES))
        parts.append(raw)
    path = os.path.join(folder, name)
    run("sox", *parts, "-r", str(rate), "-c", str(channels), "-b", "16", "-e", "signed-integer", path)
    return path


def read_wav(path):
    """(rate, channels, samples as int16 array shaped frames x channels)."""
    with wave.open(path) as w:
        frames = w.readframes(w.getnframes())
        data = np.frombuffer(frames, dtype="<i2").reshape(-1, w.getnchannels())
        return w.getframerate(), w.getnchannels(), data


def mono(path):
    rate, channels, data = read_wav(path)
    return data[:, 0].astype(np.float64)


def segmental_snr(reference, decoded, frame=160, floor=-10.0, ceiling=35.0):
    """Mean over 20 ms frames of the SNR in dB, each clamped to floor..ceiling;
    frames of near silence in the reference are left out."""
    n = min(len(reference), len(decoded))
    values = []
    for start in range(0, n - frame + 1, frame):
        signal = reference[start:start + frame]
        error = signal - decoded[start:start + frame]
        signal_energy = float(np.sum(signal * signal))
        if signal_energy < frame * 100.0:
            continue
        error_energy = float(np.sum(error * error))
        snr = ceiling if error_energy == 0 else 10 * np.log10(signal_energy / error_energy)
        values.append(min(max(snr, floor), ceiling))
    return float(np.mean(values))
