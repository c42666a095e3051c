#!/usr/bin/env bash
# Instructions per frame of the frei0r plug-in and of frei0r-plugins' cairogradient (run as a peer), counted
# with valgrind's callgrind over bench's minimal frei0r host (frei0r-frames: the plug-in loaded with dlopen,
# the parameters of bench/frei0r/vs_cairogradient.sh, frames rendered over an opaque source whose every pixel
# differs), less a run of the same host with no frame; every thread counted. Instructions do not swing with
# the machine's load as times do. Per case:
#   INSTR frei0r-<shape>-<size> <plug-in M/frame> <cairogradient M/frame> <plug-in/cairogradient>
#         <plug-in per pixel> <cairogradient per pixel>
#
#   bench/frei0r/instructions.sh [--frames N] [--case linear-1080p ...] [BUILD_DIR]
# N frames (default 4) per counted run; a few minutes with the defaults (valgrind runs some 50 times slower).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

usage() {
  sed -n '2,11s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"
}

source "$ROOT/bench/rounds.sh"
source "$ROOT/bench/frei0r/cases.sh"
FRAMES=4
parse_round_options "$@"

BUILD="$(cd "${BUILD_ARG:-$ROOT/build}" && pwd)"
PLUGIN="$BUILD/frei0r/pilo_gradient.so"
PARAMS_TOOL="$BUILD/tests/frei0r-filter-params"
HOST="$BUILD/bench/frei0r-frames"
for file in "$PLUGIN" "$PARAMS_TOOL" "$HOST"; do
  [[ -f $file ]] || { echo "no $file: build first (cmake --build $BUILD)" >&2; exit 1; }
done
command -v valgrind >/dev/null || { echo "no valgrind: install it (./scripts/lib.sh lists it)" >&2; exit 1; }
PEER="$(frei0r_cairogradient_dir)/cairogradient.so"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

# Instructions of one host run: PLUGIN WIDTH HEIGHT FRAMES PARAMS.
count() {
  valgrind --tool=callgrind --callgrind-out-file="$WORK/callgrind.out" "$HOST" "$@" >"$WORK/host.out" \
    2>"$WORK/valgrind.log" || { echo "frei0r-frames failed under valgrind: $(tail -n 5 "$WORK/valgrind.log")" >&2; exit 1; }
  sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p' "$WORK/valgrind.log" | tail -n 1 | grep . ||
    { echo "no instruction count in valgrind's report: $(tail -n 5 "$WORK/valgrind.log")" >&2; exit 1; }
}

# Instructions per frame: the run with FRAMES frames less the run with none.
per_frame_count() {
  local with without
  with=$(count "$1" "$2" "$3" "$FRAMES" "$4")
  without=$(count "$1" "$2" "$3" 0 "$4")
  awk -v a="$with" -v b="$without" -v f="$FRAMES" 'BEGIN { printf "%.0f", (a - b) / f }'
}

for name in "${CASES[@]}"; do
  read -r width height <<<"$(case_size "$name")"
  frei0r_case "$name" "$width" "$PLUGIN" "$PARAMS_TOOL"
  pilo=$(per_frame_count "$PLUGIN" "$width" "$height" "$PILO_PARAMS")
  peer=$(per_frame_count "$PEER" "$width" "$height" "$PEER_PARAMS")
  awk -v n="frei0r-$name" -v p="$pilo" -v c="$peer" -v px=$((width * height)) \
    'BEGIN { printf "INSTR %s %.1f %.1f %.3f %.1f %.1f\n", n, p / 1e6, c / 1e6, p / c, p / px, c / px }'
done
