#!/usr/bin/env bash
# Synthesizes every sound of the game into content/Music/*.mp3 (or the folder given as $1):
# the lobby and battle tunes (a few looping bars of chords, a bass line and an arpeggio), the
# button click, the battle sounds and the result jingles. Mono, 22.05 kHz, 64 kbit/s; file
# names are lower case, as the audio manager loads them. Output is the same on every run:
# noise uses sox's repeatable seed, no dither, and the encoder runs with fixed settings.
# Needs sox and lame (scripts/setup installs both).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OUT="${1:-$ROOT/content/Music}"
RATE=22050

for tool in sox lame; do
  command -v "$tool" >/dev/null || { echo "make_sounds: $tool not found (run scripts/setup)" >&2; exit 1; }
done
mkdir -p "$OUT"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

# A fresh file in the work folder. The helpers run in command substitutions (subshells), so a
# counter would not survive between calls; mktemp names never collide.
tmpwav() { mktemp -p "$WORK" XXXXXXXX.wav; }

# [SECTION] building blocks (every helper writes a wav and prints its path). Work files hold
# 32-bit float samples, so sums may exceed full scale until the final normalisation.
FLOAT=(-e floating-point -b 32)

# synth OUT ARGS...: sox's synth effect chain from silence.
synth() {
  local out="$1"; shift
  sox -R -D -n -r "$RATE" -c 1 "${FLOAT[@]}" "$out" "$@"
}

# tone DUR WAVE FREQ VOL [RELEASE]: one note, a short attack and a fade to silence at its end.
tone() {
  local dur="$1" wave="$2" freq="$3" vol="$4" rel="${5:-}"
  local f
  f="$(tmpwav)"
  [ -n "$rel" ] || rel="$(echo "$dur * 0.6" | bc -l)"
  synth "$f" synth "$dur" "$wave" "$freq" fade q 0.004 "$dur" "$rel" vol "$vol"
  echo "$f"
}

# rest DUR: silence.
rest() {
  local f
  f="$(tmpwav)"
  synth "$f" trim 0 "$1"
  echo "$f"
}

# mix FILE...: the files played together, their sum scaled by 1/count (so it never clips;
# encode brings the level back up).
mix() {
  local f
  f="$(tmpwav)"
  if [ $# -eq 1 ]; then cp "$1" "$f"; else sox -R -D -m "$@" "${FLOAT[@]}" "$f"; fi
  echo "$f"
}

# join FILE...: the files one after another.
join() {
  local f
  f="$(tmpwav)"
  sox -R -D "$@" "${FLOAT[@]}" "$f"
  echo "$f"
}

# line STEP WAVE VOL NOTE...: a melody of equal steps; a note is a sox pitch (%n semitones from
# A4) or "-" for a rest.
line() {
  local step="$1" wave="$2" vol="$3"; shift 3
  local parts=()
  for note in "$@"; do
    if [ "$note" = "-" ]; then parts+=("$(rest "$step")"); else parts+=("$(tone "$step" "$wave" "$note" "$vol")"); fi
  done
  join "${parts[@]}"
}

# chord DUR WAVE VOL NOTE...: notes held together.
chord() {
  local dur="$1" wave="$2" vol="$3"; shift 3
  local parts=()
  for note in "$@"; do parts+=("$(tone "$dur" "$wave" "$note" "$vol" "$(echo "$dur * 0.5" | bc -l)")"); done
  mix "${parts[@]}"
}

# encode WAV NAME: normalise a little below full scale and write NAME.mp3.
encode() {
  local norm="$WORK/norm_$2.wav"
  sox -R -D "$1" -b 16 -e signed-integer "$norm" gain -n -1
  lame --quiet -m m -b 64 --noreplaygain "$norm" "$OUT/$2.mp3"
}

# [SECTION] tunes

# lobby_theme: 100 bpm, C - Am - F - G, pad, bass on the beats, plucked arpeggio in eighths.
lobby() {
  local q=0.6 bar=2.4 bars=()
  local pads=("%-9 %-5 %-2" "%-12 %-9 %-5" "%-16 %-12 %-9" "%-14 %-10 %-7")
  local bass=("%-21 %-21 %-14 %-21" "%-24 %-24 %-17 %-24" "%-28 %-28 %-21 %-28" "%-26 %-26 %-19 %-26")
  local arps=("%3 %7 %10 %7 %3 %7 %10 %15" "%0 %3 %7 %3 %0 %3 %7 %12"
              "%-4 %0 %3 %0 %-4 %0 %3 %8" "%-2 %2 %5 %2 %-2 %2 %5 %10")
  for i in 0 1 2 3; do
    # shellcheck disable=SC2086
    bars+=("$(mix "$(chord $bar triangle 0.16 ${pads[$i]})" \
                  "$(line $q sine 0.5 ${bass[$i]})" \
                  "$(line 0.3 pluck 0.22 ${arps[$i]})")")
  done
  encode "$(join "${bars[@]}")" lobby_theme
}

# battle_theme: 140 bpm, Am - F - C - E, pulsing eighth-note bass, a thump on every beat.
battle() {
  local e=0.215 bar=1.72 bars=()
  local pads=("%-12 %-9 %-5" "%-16 %-12 %-9" "%-21 %-17 %-14" "%-17 %-13 %-10")
  local roots=("%-24" "%-28" "%-21" "%-29")
  local kick
  kick="$(join "$(tone 0.43 sine 110/40 0.9 0.35)" "$(tone 0.43 sine 110/40 0.9 0.35)" \
               "$(tone 0.43 sine 110/40 0.9 0.35)" "$(tone 0.43 sine 110/40 0.9 0.35)")"
  for i in 0 1 2 3; do
    local r="${roots[$i]}"
    # shellcheck disable=SC2086
    bars+=("$(mix "$(chord $bar sawtooth 0.07 ${pads[$i]})" \
                  "$(line $e square 0.16 $r $r $r $r $r $r $r $r)" \
                  "$kick")")
  done
  encode "$(join "${bars[@]}")" battle_theme
}

# [SECTION] effects

click() { encode "$(tone 0.05 square 1600 0.5 0.045)" click; }

shot() {
  local noise thump
  noise="$WORK/shot_noise.wav"
  synth "$noise" synth 0.3 brownnoise vol 0.9 lowpass 3500 fade q 0.002 0.3 0.28
  thump="$(tone 0.18 sine 220/50 0.8 0.16)"
  encode "$(mix "$noise" "$thump")" shot
}

enemy_shot() {
  local noise zap
  noise="$WORK/enemy_noise.wav"
  synth "$noise" synth 0.22 pinknoise vol 0.6 highpass 800 lowpass 5000 fade q 0.002 0.22 0.2
  zap="$(tone 0.16 square 900/300 0.35 0.15)"
  encode "$(mix "$noise" "$zap")" enemy_shot
}

impact() {
  local noise thud
  noise="$WORK/impact_noise.wav"
  synth "$noise" synth 0.12 brownnoise vol 0.7 lowpass 1500 fade q 0.001 0.12 0.11
  thud="$(tone 0.15 sine 140/45 0.9 0.14)"
  encode "$(mix "$noise" "$thud")" impact
}

explosion() {
  local noise rumble
  noise="$WORK/explosion_noise.wav"
  synth "$noise" synth 1.4 brownnoise vol 1.0 lowpass 900 fade q 0.005 1.4 1.3
  rumble="$(tone 1.2 sine 70/28 0.9 1.1)"
  encode "$(mix "$noise" "$rumble")" explosion
}

reload() {
  local clack1 clack2 noise
  clack1="$(tone 0.04 square 700 0.5 0.035)"
  clack2="$(tone 0.05 square 1300 0.5 0.045)"
  noise="$WORK/reload_noise.wav"
  synth "$noise" synth 0.06 whitenoise vol 0.3 highpass 2000 fade q 0.001 0.06 0.05
  encode "$(join "$(mix "$clack1" "$noise")" "$(rest 0.18)" "$clack2" "$(rest 0.05)" "$(mix "$clack2" "$noise")")" reload
}

coin() { encode "$(join "$(tone 0.08 square %14 0.35 0.03)" "$(tone 0.3 square %19 0.35 0.27)")" coin; }

win() { encode "$(join "$(line 0.14 square 0.3 %3 %7 %10)" "$(tone 0.6 square %15 0.3 0.5)")" win; }

lose() { encode "$(join "$(line 0.3 triangle 0.5 %-2 %-6 %-9)" "$(tone 0.9 triangle %-10 0.5 0.8)")" lose; }

# [SECTION] all of them

for make in lobby battle click shot enemy_shot impact explosion reload coin win lose; do
  "$make"
done
echo "make_sounds: wrote $(ls "$OUT"/*.mp3 | wc -l) files to $OUT"
