#!/usr/bin/env bash
# Whole-process memory of a long headless auto-play run: at least five minutes of game time
# (18000 frames at 60 per second) on the manual clock, the resident set size printed after each
# battle, then the first, last and largest figures, so growth from battle to battle shows.
# Usage: tools/measure_memory.sh [parapet binary] [battles]   (defaults: the release build, 40)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${1:-$root/build/release/app/parapet}"
battles="${2:-40}"
min_frames=18000

if [[ ! -x "$bin" ]]; then
  echo "measure_memory: no parapet binary at $bin (build it, or pass its path)" >&2
  exit 2
fi
if ! [[ "$battles" =~ ^[1-9][0-9]*$ ]]; then
  echo "measure_memory: the battle count must be a positive whole number, got '$battles'" >&2
  exit 2
fi

data="$(mktemp -d)"
out="$data/run.log"
trap 'rm -rf "$data"' EXIT

status=0
"$bin" --headless --autoplay --battles "$battles" --seed 1 --report-memory --data-dir "$data/save" \
  --log-level warning >"$out" 2>&1 || status=$?
grep -E '^battle [0-9]+:' "$out" || true
grep -E '^autoplay:' "$out" || true
if [[ $status -ne 0 ]]; then
  echo "measure_memory: the run failed (exit $status):" >&2
  grep -v -E '^(battle|autoplay)' "$out" | tail -5 >&2
  exit 1
fi

awk -v min_frames="$min_frames" '
  /^battle [0-9]+:/ { for (i = 1; i < NF; i++) if ($i == "rss") { n++; kb[n] = $(i + 1); if (kb[n] > max) max = kb[n] } }
  /^autoplay:/ { frames = $4 }
  END {
    if (n == 0) { print "measure_memory: no rss figures in the run" > "/dev/stderr"; exit 1 }
    printf "rss: first battle %d kB, second %d kB, last (%d) %d kB, largest %d kB; second to last %+d kB\n",
      kb[1], (n > 1 ? kb[2] : kb[1]), n, kb[n], max, kb[n] - (n > 1 ? kb[2] : kb[1])
    if (frames < min_frames) {
      printf "measure_memory: only %d frames, under the %d of five minutes: pass more battles\n", frames, min_frames > "/dev/stderr"
      exit 1
    }
    printf "game time covered: %d frames (%.1f minutes at 60 per second)\n", frames, frames / 3600.0
  }' "$out"
