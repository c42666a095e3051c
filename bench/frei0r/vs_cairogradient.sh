#!/usr/bin/env bash
# The frei0r plug-in beside frei0r-plugins' cairogradient (the plug-in behind Shotcut's Gradient filter) in
# ffmpeg's frei0r filter, on the same frames: 100 frames of an opaque RGBA colour source, a full-frame
# horizontal linear gradient and a centred radial one (radius half the width), two opaque colours, normal
# blend, at 1920x1080 and 3840x2160. Every round runs ffmpeg without a filter, with the plug-in and with
# cairogradient, in an order that turns from round to round; a filter's time is its run minus the run without
# a filter of the same round. Prints each round and, per case, the medians and the median of the rounds'
# ratios:
#   RATIO frei0r-<shape>-<size> <plug-in ms/frame> <cairogradient ms/frame> <plug-in/cairogradient>
# With --versus OTHER_BUILD the plug-in of another build runs in the same rounds too:
#   AB frei0r-<shape>-<size> <this ms/frame> <other ms/frame> <this/other>
#
#   bench/frei0r/vs_cairogradient.sh [--rounds N] [--frames N] [--case linear-1080p ...] [--versus DIR] [BUILD_DIR]
# Run after a Release build, when the machine is quiet (uptime); about two minutes with the defaults.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

usage() {
  sed -n '2,16s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"
}

source "$ROOT/bench/rounds.sh"
parse_round_options "$@"

BUILD="$(cd "${BUILD_ARG:-$ROOT/build}" && pwd)"
PLUGIN="$BUILD/frei0r/pilo_gradient.so"
PARAMS_TOOL="$BUILD/tests/frei0r-filter-params"
PEER_DIR=""
for dir in /usr/lib/frei0r-1 /usr/lib/x86_64-linux-gnu/frei0r-1 /usr/local/lib/frei0r-1; do
  [[ -f $dir/cairogradient.so ]] && PEER_DIR=$dir && break
done
[[ -f $PLUGIN ]] || { echo "no $PLUGIN: build first (cmake --build $BUILD)" >&2; exit 1; }
[[ -x $PARAMS_TOOL ]] || { echo "no $PARAMS_TOOL: build the tests' tools first" >&2; exit 1; }
[[ -n $PEER_DIR ]] || { echo "cairogradient.so not found: install frei0r-plugins (./scripts/lib.sh lists it)" >&2; exit 1; }
if [[ -n $VERSUS ]]; then
  VERSUS="$(cd "$VERSUS" && pwd)"
  [[ -f $VERSUS/frei0r/pilo_gradient.so ]] || { echo "no $VERSUS/frei0r/pilo_gradient.so" >&2; exit 1; }
fi

# Wall seconds of one ffmpeg run over the case's frames with the filter graph given (empty: no filter), the
# frei0r plug-ins looked for in the folder given and cairogradient's.
run() {
  local size="$1" graph="$2" plugins="$3" out
  local filter=()
  [[ -n $graph ]] && filter=(-vf "$graph")
  out=$(FREI0R_PATH="$plugins:$PEER_DIR" ffmpeg -hide_banner -nostdin -benchmark -f lavfi -i "color=c=0x336699:s=$size:r=25,format=rgba" \
    "${filter[@]}" -frames:v "$FRAMES" -f null - 2>&1) || { echo "ffmpeg failed: $out" >&2; exit 1; }
  sed -n 's/.*rtime=\([0-9.]*\)s.*/\1/p' <<<"$out"
}

# Sizes of the plug-in's Gradient Size: 0..1 spans 1..2000 pixels.
size_value() {
  awk -v px="$1" 'BEGIN { printf "%.17g", (px - 1) / 1999 }'
}

for name in "${CASES[@]}"; do
  dims=$(case_size "$name")
  read -r width height <<<"$dims"
  case "$name" in
  linear-*)
    # From the left edge to the right one, white to black.
    pilo_settings=('Gradient Geometry=Linear' 'Gradient Rotation=0.25' "Gradient Size=$(size_value $width)")
    peer="gradient_linear|1/1/1|1|0/0/0|1|0|0.5|1|0.5|0|normal"
    ;;
  radial-*)
    # Around the centre, out to the left and right edges.
    pilo_settings=('Gradient Geometry=Ellipse' "Gradient Size=$(size_value $((width / 2)))")
    peer="gradient_radial|1/1/1|1|0/0/0|1|0.5|0.5|1|0.5|0|normal"
    ;;
  esac
  pilo="frei0r=filter_name=pilo_gradient:filter_params=$("$PARAMS_TOOL" "$PLUGIN" "${pilo_settings[@]}" 'Blend Mode=Normal')"
  peer="frei0r=filter_name=cairogradient:filter_params=$peer"
  size="${width}x$height"
  run_round() {
    case $1 in
    none) run "$size" "" "$BUILD/frei0r" ;;
    pilo) run "$size" "$pilo" "$BUILD/frei0r" ;;
    peer) run "$size" "$peer" "$BUILD/frei0r" ;;
    other) run "$size" "$pilo" "$VERSUS/frei0r" ;;
    esac
  }
  compare_rounds frei0r "$name" plug-in
done
