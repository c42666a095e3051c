#!/usr/bin/env bash
# The frei0r plug-in beside frei0r-plugins' cairogradient (the plug-in behind Shotcut's Gradient filter) in
# ffmpeg's frei0r filter, on the same frames: 100 frames of ffmpeg's testsrc2 (footage: moving pictures whose
# rows differ) and of an opaque colour (solid: every row alike), as RGBA, under a full-frame horizontal linear
# gradient and a centred radial one (radius half the width), two opaque colours, normal blend, at 1920x1080 and
# 3840x2160. Every round runs ffmpeg without a filter, with the plug-in and with cairogradient, in an order
# that turns from round to round. A filter's time is the least time of its run over the rounds less the least
# time of the run without a filter, as wall time and as CPU time (user + system, all threads; core-ms):
#   RATIO frei0r-<source>-<shape>-<size> wall <plug-in> <cairogradient> <ratio> cpu <plug-in> <cairogradient> <ratio>
# in ms per frame. With --versus OTHER_BUILD the plug-in of another build runs in the same rounds too:
#   AB frei0r-<source>-<shape>-<size> wall <this> <other> <this/other> cpu <this> <other> <this/other>
#
#   bench/frei0r/vs_cairogradient.sh [--rounds N] [--frames N] [--case linear-1080p ...] [--source footage|solid]
#                                    [--versus DIR] [BUILD_DIR]
# Run after a Release build, when the machine is quiet (uptime); about ten minutes with the defaults (5 rounds).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

usage() {
  sed -n '2,17s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"
}

source "$ROOT/bench/rounds.sh"
source "$ROOT/bench/frei0r/cases.sh"
parse_round_options "$@"

BUILD="$(cd "${BUILD_ARG:-$ROOT/build}" && pwd)"
PLUGIN="$BUILD/frei0r/pilo_gradient.so"
PARAMS_TOOL="$BUILD/tests/frei0r-filter-params"
[[ -f $PLUGIN ]] || { echo "no $PLUGIN: build first (cmake --build $BUILD)" >&2; exit 1; }
[[ -x $PARAMS_TOOL ]] || { echo "no $PARAMS_TOOL: build the tests' tools first" >&2; exit 1; }
PEER_DIR=$(frei0r_cairogradient_dir)
if [[ -n $VERSUS ]]; then
  VERSUS="$(cd "$VERSUS" && pwd)"
  [[ -f $VERSUS/frei0r/pilo_gradient.so ]] || { echo "no $VERSUS/frei0r/pilo_gradient.so" >&2; exit 1; }
fi
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

# "WALL CPU" seconds of one ffmpeg run over the case's frames with the filter graph given (empty: no filter),
# the frei0r plug-ins looked for in the folder given and cairogradient's.
run() {
  local graph="$1" plugins="$2"
  local filter=()
  [[ -n $graph ]] && filter=(-vf "$graph")
  FREI0R_PATH="$plugins:$PEER_DIR" timed "$WORK/ffmpeg.log" ffmpeg -hide_banner -nostdin -f lavfi -i "$INPUT" \
    "${filter[@]}" -frames:v "$FRAMES" -f null - || { echo "ffmpeg failed: $(tail -n 5 "$WORK/ffmpeg.log")" >&2; exit 1; }
}

for source in "${SOURCES[@]}"; do
  for name in "${CASES[@]}"; do
    read -r width height <<<"$(case_size "$name")"
    case $source in
    footage) INPUT="testsrc2=s=${width}x$height:r=25,format=rgba" ;;
    solid) INPUT="color=c=0x336699:s=${width}x$height:r=25,format=rgba" ;;
    esac
    frei0r_case "$name" "$width" "$PLUGIN" "$PARAMS_TOOL"
    pilo="frei0r=filter_name=pilo_gradient:filter_params=$PILO_PARAMS"
    peer="frei0r=filter_name=cairogradient:filter_params=$PEER_PARAMS"
    run_round() {
      case $1 in
      none) run "" "$BUILD/frei0r" ;;
      pilo) run "$pilo" "$BUILD/frei0r" ;;
      peer) run "$peer" "$BUILD/frei0r" ;;
      other) run "$pilo" "$VERSUS/frei0r" ;;
      esac
    }
    compare_rounds frei0r "$source-$name" plug-in
  done
done
