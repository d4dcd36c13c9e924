#!/usr/bin/env bash
# Encode time and size per minute of speech for each attachment format:
# quillo-tool encode against the lame and opusenc tools at the same settings
# (and sox with libgsm for GSM), on a 10-minute espeak-ng speech file (16000
# Hz mono; 8000 Hz for GSM). Times are the median of RUNS whole-process runs
# (/usr/bin/time), taken in turn ours/theirs so that a drift of the machine's
# speed hits both.
#   bench/compare_codecs.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build="${1:-$(cd "$(dirname "$0")/.." && pwd)/build}"
runs="${2:-5}"
tool="$build/tools/quillo-tool"
[ -x "$tool" ] || { echo "build quillo-tool first ($tool)" >&2; exit 1; }
for program in lame opusenc sox espeak-ng; do
  command -v "$program" >/dev/null || { echo "$program is missing (scripts/common.sh installs it)" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export QUILLO_HOME="$work/home"
minutes=10

espeak-ng -w "$work/voice.wav" "Hello, this is a voice message about the meeting on Thursday afternoon. \
Please call me back when you get this, and bring the figures for March. The quick brown fox jumps over the lazy dog."
sox -V1 "$work/voice.wav" -r 16000 -c 1 -b 16 "$work/speech16k.wav" repeat 120 trim 0 "$minutes:00"
sox -V1 "$work/voice.wav" -r 8000 -c 1 -b 16 "$work/speech8k.wav" repeat 120 trim 0 "$minutes:00"

# seconds COMMAND...: elapsed seconds of one run.
seconds() {
  /usr/bin/time -f "%e" -o "$work/time" "$@" >/dev/null 2>&1
  cat "$work/time"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# compare NAME OURS_OUTPUT THEIR_OUTPUT -- OUR COMMAND -- THEIR COMMAND
compare() {
  local name="$1" ours_out="$2" theirs_out="$3"
  shift 4
  local ours=() theirs=()
  while [ "$1" != "--" ]; do ours+=("$1"); shift; done
  shift
  theirs=("$@")
  : >"$work/ours.times"
  : >"$work/theirs.times"
  for _ in $(seq "$runs"); do
    seconds "${ours[@]}" >>"$work/ours.times"
    seconds "${theirs[@]}" >>"$work/theirs.times"
  done
  local a b
  a="$(median <"$work/ours.times")"
  b="$(median <"$work/theirs.times")"
  awk -v n="$name" -v a="$a" -v b="$b" -v sa="$(stat -c %s "$ours_out")" -v sb="$(stat -c %s "$theirs_out")" \
      -v m="$minutes" 'BEGIN {
        printf "%-5s ours %.3f s/min, %d kB/min | theirs %.3f s/min, %d kB/min | time ours/theirs %.2f, size ours/theirs %.4f\n",
               n, a / m, sa / m / 1000, b / m, sb / m / 1000, (b > 0 ? a / b : 0), sa / sb }'
}

compare mp3 "$work/ours.mp3" "$work/lame.mp3" \
  -- "$tool" encode "$work/speech16k.wav" "$work/ours.mp3" \
  -- lame --quiet --abr 32 -m m --noreplaygain "$work/speech16k.wav" "$work/lame.mp3"
# 4000=2048: OPUS_SET_APPLICATION(OPUS_APPLICATION_VOIP).
compare opus "$work/ours.opus" "$work/opusenc.opus" \
  -- "$tool" encode "$work/speech16k.wav" "$work/ours.opus" \
  -- opusenc --quiet --bitrate 24 --framesize 20 --set-ctl-int 4000=2048 "$work/speech16k.wav" "$work/opusenc.opus"
compare gsm "$work/ours.wav" "$work/sox.wav" \
  -- "$tool" encode "$work/speech8k.wav" "$work/ours.wav" \
  -- sox "$work/speech8k.wav" -r 8000 -c 1 -e gsm-full-rate "$work/sox.wav"
