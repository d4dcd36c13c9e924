#!/usr/bin/env bash
# Whole-process speed and memory of quillo-tool against sox (libgsm) on the
# same input:
#   1. GSM encoding of a 10-minute 8000 Hz mono speech file;
#   2. GSM decoding of the files each of them wrote;
#   3. the levelled conversion of a 60 s 44100 Hz stereo recording to GSM;
#   4. peak memory of the encoding in 1.
# Each timing is the best of several runs. Media are made with espeak-ng and
# sox in a temporary folder.
#   bench/compare_with_sox.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build="${1:-$(cd "$(dirname "$0")/.." && pwd)/build}"
runs="${2:-7}"
tool="$build/tools/quillo-tool"
[ -x "$tool" ] || { echo "build quillo-tool first ($tool)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

espeak-ng -w "$work/voice.wav" "Hello, this is a voice message about the meeting on Thursday afternoon. \
Please call me back when you get this, and bring the figures for March. The quick brown fox jumps over the lazy dog."
sox -V1 "$work/voice.wav" -r 8000 -c 1 -b 16 "$work/speech8k.wav" repeat 120 trim 0 10:00
sox -V1 "$work/voice.wav" -r 44100 -c 2 -b 16 "$work/speech44k.wav" repeat 12 trim 0 1:00 gain -n -14

# best_of COMMAND...: the shortest elapsed time in seconds over $runs runs.
best_of() {
  local best="" t
  for _ in $(seq "$runs"); do
    /usr/bin/time -f "%e" -o "$work/time" "$@" >/dev/null 2>&1
    t="$(cat "$work/time")"
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best="$t"; fi
  done
  echo "$best"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
speed() { awk -v s="$1" -v t="$2" 'BEGIN { printf "%.0f", s / t }'; }

ours_encode="$(best_of "$tool" encode "$work/speech8k.wav" "$work/ours.wav")"
sox_encode="$(best_of sox "$work/speech8k.wav" -r 8000 -c 1 -e gsm-full-rate "$work/sox.wav")"
echo "encode 600 s of 8000 Hz mono speech: quillo-tool ${ours_encode} s ($(speed 600 "$ours_encode")x real time)," \
     "sox ${sox_encode} s ($(speed 600 "$sox_encode")x); sox/quillo-tool = $(ratio "$sox_encode" "$ours_encode")"

ours_decode="$(best_of "$tool" decode "$work/ours.wav" "$work/ours-dec.wav")"
sox_decode="$(best_of sox "$work/sox.wav" -e signed-integer -b 16 "$work/sox-dec.wav")"
echo "decode 600 s of GSM: quillo-tool ${ours_decode} s, sox ${sox_decode} s;" \
     "sox/quillo-tool = $(ratio "$sox_decode" "$ours_decode")"

ours_levelled="$(best_of "$tool" encode --level "$work/speech44k.wav" "$work/levelled.wav")"
sox_levelled="$(best_of sox --norm=-6 "$work/speech44k.wav" -r 8000 -c 1 -e gsm-full-rate "$work/sox-levelled.wav")"
echo "levelled 60 s 44100 Hz stereo to GSM: quillo-tool ${ours_levelled} s, sox ${sox_levelled} s;" \
     "sox/quillo-tool = $(ratio "$sox_levelled" "$ours_levelled")"

/usr/bin/time -f "%M" -o "$work/memory" "$tool" encode "$work/speech8k.wav" "$work/ours.wav"
peak_kb="$(cat "$work/memory")"
echo "peak memory of encode on 600 s: ${peak_kb} kB"
