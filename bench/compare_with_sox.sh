#!/usr/bin/env bash
# Whole-process speed and memory of quillo-tool against libgsm (through sox and
# its own `toast`) and ffmpeg on the same input:
#   1. GSM encoding of a 10-minute 8000 Hz mono speech file (sox, toast);
#   2. GSM decoding of the files each of them wrote (sox, untoast);
#   3. the levelled conversion of a 60 s 44100 Hz stereo recording to GSM
#      (sox, ffmpeg);
#   4. peak resident memory of the encoding in 1 (sox).
# Each comparison runs the two commands in turn, A B A B ..., and takes the
# ratio quillo-tool/other pair by pair, so that a machine whose speed drifts
# (other users, frequency changes) moves both sides of a pair alike; it prints
# the median ratio of processor time (user + system) and of elapsed time, with
# the smallest and largest. Media are made with espeak-ng and sox in a
# temporary folder. The encoded frames are also checked against a reference
# file if one is given (QUILLO_GSM_REFERENCE: the speech file encoded by an
# earlier quillo-tool, e.g. the one of the commit before a change).
#   bench/compare_with_sox.sh [BUILD_DIR] [PAIRS]
set -euo pipefail
build="${1:-$(cd "$(dirname "$0")/.." && pwd)/build}"
pairs="${2:-11}"
tool="$build/tools/quillo-tool"
[ -x "$tool" ] || { echo "build quillo-tool first ($tool)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

espeak-ng -w "$work/voice.wav" "Hello, this is a voice message about the meeting on Thursday afternoon. \
Please call me back when you get this, and bring the figures for March. The quick brown fox jumps over the lazy dog."
# Without dither (-D), so that the input, and so the encoded file, is the same on every run.
sox -V1 "$work/voice.wav" -D -r 8000 -c 1 -b 16 "$work/speech8k.wav" repeat 120 trim 0 10:00
sox -V1 "$work/speech8k.wav" -t raw "$work/speech8k.raw"
sox -V1 "$work/voice.wav" -D -r 44100 -c 2 -b 16 "$work/speech44k.wav" repeat 12 trim 0 1:00 gain -n -14

# measure FILE CMD...: appends "elapsed user system peak-kB" of one run to FILE.
# Processor time is the child's own resource usage, to the microsecond
# (/usr/bin/time rounds it to 10 ms); the peak is /usr/bin/time's, since a
# child forked from Python would count Python's pages as its own.
measure() {
  local out="$1"
  shift
  /usr/bin/python3 -c '
import os, subprocess, sys, time
start = time.monotonic()
child = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", sys.argv[1]] + sys.argv[2:],
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
_, _, usage = os.wait4(child.pid, 0)
elapsed = time.monotonic() - start
peak = open(sys.argv[1]).read().split()[-1]
print("%.6f %.6f %.6f %s" % (elapsed, usage.ru_utime, usage.ru_stime, peak))
' "$work/peak" "$@" >>"$out"
}

# median: the middle of the numbers on standard input (the mean of the two middle ones for an even count).
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# paired NAME "A command" "B command": runs A B A B ... $pairs times (after one
# unmeasured run of each) and prints the medians and the pairwise ratios A/B.
# The commands are run by sh -c, so that they may redirect.
paired() {
  local name="$1" a="$2" b="$3"
  : >"$work/a"
  : >"$work/b"
  sh -c "$a" >/dev/null 2>&1
  sh -c "$b" >/dev/null 2>&1
  for _ in $(seq "$pairs"); do
    measure "$work/a" sh -c "exec $a"
    measure "$work/b" sh -c "exec $b"
  done
  paste "$work/a" "$work/b" | awk '{ printf "%.6f %.6f %.6f\n", $1 / $5, ($2 + $3) / ($6 + $7 > 0 ? $6 + $7 : 0.001), $4 / $8 }' >"$work/ratios"
  local cpu_a cpu_b wall_a wall_b
  cpu_a="$(awk '{ print $2 + $3 }' "$work/a" | median)"
  cpu_b="$(awk '{ print $2 + $3 }' "$work/b" | median)"
  wall_a="$(awk '{ print $1 }' "$work/a" | median)"
  wall_b="$(awk '{ print $1 }' "$work/b" | median)"
  local cpu_ratio wall_ratio
  cpu_ratio="$(awk '{ print $2 }' "$work/ratios" | median)"
  wall_ratio="$(awk '{ print $1 }' "$work/ratios" | median)"
  printf '%s (%s pairs, medians)\n' "$name" "$pairs"
  printf '  processor s: quillo-tool %.3f, other %.3f; ratio %.2f (min %.2f, max %.2f)\n' "$cpu_a" "$cpu_b" "$cpu_ratio" \
    "$(awk '{ print $2 }' "$work/ratios" | sort -g | head -n 1)" "$(awk '{ print $2 }' "$work/ratios" | sort -g | tail -n 1)"
  printf '  elapsed s:   quillo-tool %.3f, other %.3f; ratio %.2f (min %.2f, max %.2f)\n' "$wall_a" "$wall_b" "$wall_ratio" \
    "$(awk '{ print $1 }' "$work/ratios" | sort -g | head -n 1)" "$(awk '{ print $1 }' "$work/ratios" | sort -g | tail -n 1)"
  printf '  peak memory kB: quillo-tool %s, other %s; ratio %.2f\n' "$(awk '{ print $4 }' "$work/a" | median)" \
    "$(awk '{ print $4 }' "$work/b" | median)" "$(awk '{ print $3 }' "$work/ratios" | median)"
}

echo "machine: $(grep -m 1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) processors;" \
     "GSM path: ${QUILLO_GSM_PATH:-best available}"

paired "encode 600 s of 8000 Hz speech, against sox (libgsm)" \
  "'$tool' encode '$work/speech8k.wav' '$work/ours.wav'" \
  "sox '$work/speech8k.wav' -r 8000 -c 1 -e gsm-full-rate '$work/sox.wav'"
paired "encode 600 s of 8000 Hz speech, against toast (libgsm)" \
  "'$tool' encode '$work/speech8k.wav' '$work/ours.wav'" \
  "toast -l -c '$work/speech8k.raw' > '$work/toast.gsm'"
if [ -n "${QUILLO_GSM_REFERENCE:-}" ]; then
  if cmp -s "$work/ours.wav" "$QUILLO_GSM_REFERENCE"; then echo "  encoded file identical to $QUILLO_GSM_REFERENCE"
  else echo "  ENCODED FILE DIFFERS from $QUILLO_GSM_REFERENCE"; fi
fi

paired "decode 600 s of GSM, against sox (libgsm)" \
  "'$tool' decode '$work/ours.wav' '$work/ours-dec.wav'" \
  "sox '$work/sox.wav' -e signed-integer -b 16 '$work/sox-dec.wav'"
paired "decode 600 s of GSM, against untoast (libgsm)" \
  "'$tool' decode '$work/ours.wav' '$work/ours-dec.wav'" \
  "toast -d -l -c '$work/toast.gsm' > '$work/toast-dec.raw'"

paired "levelled 60 s 44100 Hz stereo to GSM, against sox" \
  "'$tool' encode --level '$work/speech44k.wav' '$work/levelled.wav'" \
  "sox --norm=-6 '$work/speech44k.wav' -r 8000 -c 1 -e gsm-full-rate '$work/sox-levelled.wav'"
if command -v ffmpeg >/dev/null 2>&1; then
  paired "levelled 60 s 44100 Hz stereo to GSM, against ffmpeg (no levelling)" \
    "'$tool' encode --level '$work/speech44k.wav' '$work/levelled.wav'" \
    "ffmpeg -nostdin -loglevel error -y -i '$work/speech44k.wav' -ar 8000 -ac 1 -c:a libgsm_ms '$work/ffmpeg.wav'"
fi
