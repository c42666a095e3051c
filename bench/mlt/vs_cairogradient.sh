#!/usr/bin/env bash
# The MLT filter beside frei0r-plugins' cairogradient (the plug-in behind Shotcut's Gradient filter, which MLT
# loads as frei0r.cairogradient) in melt, on the same frames: an opaque colour clip asked as RGBA as an editor's
# preview asks it, a full-frame horizontal linear gradient and a centred radial one (radius half the width), two
# opaque colours, normal blend, at 1920x1080 and 3840x2160. Every round runs melt without a filter, with
# pilo_gradient and with cairogradient, in an order that turns from round to round; a filter's time is its run
# minus the run without a filter of the same round. Prints each round and, per case, the medians and the median
# of the rounds' ratios:
#   RATIO mlt-<shape>-<size> <pilo_gradient ms/frame> <cairogradient ms/frame> <pilo_gradient/cairogradient>
# With --versus OTHER_BUILD the filter of another build runs in the same rounds too:
#   AB mlt-<shape>-<size> <this ms/frame> <other ms/frame> <this/other>
#
#   bench/mlt/vs_cairogradient.sh [--rounds N] [--frames N] [--case linear-1080p ...] [--versus DIR] [BUILD_DIR]
# Run after a Release build, when the machine is quiet (uptime); a few minutes with the defaults.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

usage() {
  sed -n '2,14s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"
}

source "$ROOT/bench/rounds.sh"
parse_round_options "$@"

BUILD="$(cd "${BUILD_ARG:-$ROOT/build}" && pwd)"
[[ -d $BUILD/mlt/repository ]] || { echo "no $BUILD/mlt/repository: build first (cmake --build $BUILD)" >&2; exit 1; }
if [[ -n $VERSUS ]]; then
  VERSUS="$(cd "$VERSUS" && pwd)"
  [[ -d $VERSUS/mlt/repository ]] || { echo "no $VERSUS/mlt/repository" >&2; exit 1; }
fi
MLT_REPOSITORY="$BUILD/mlt/repository" MLT_DATA="$BUILD/mlt/data" melt -query "filter=frei0r.cairogradient" 2>/dev/null |
  grep -q 'identifier: frei0r.cairogradient' ||
  { echo "melt has no frei0r.cairogradient: install frei0r-plugins (./scripts/lib.sh lists it)" >&2; exit 1; }

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

# Wall seconds of one melt run of the case's frames in the build given, with the filter's arguments (none:
# without a filter). melt now and then never ends after its last frame (MLT's own); such a run is made again,
# at most three times.
run() {
  local build="$1" start end status
  shift
  for attempt in 1 2 3; do
    start=$(date +%s.%N)
    status=0
    MLT_REPOSITORY="$build/mlt/repository" MLT_DATA="$build/mlt/data" timeout $((60 + 2 * FRAMES)) melt -silent \
      -profile "$WORK/profile" color:#336699 out=$((FRAMES - 1)) "$@" -consumer null real_time=-1 \
      mlt_image_format=rgba terminate_on_pause=1 </dev/null >/dev/null 2>&1 || status=$?
    end=$(date +%s.%N)
    if ((status == 0)); then
      awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
      return
    fi
    ((status == 124)) || { echo "melt failed (status $status): $*" >&2; exit 1; }
    echo "melt did not end (attempt $attempt): $*" >&2
  done
  echo "melt never ended: $*" >&2
  exit 1
}

for name in "${CASES[@]}"; do
  dims=$(case_size "$name")
  read -r width height <<<"$dims"
  printf '%s\n' description=bench frame_rate_num=25 frame_rate_den=1 "width=$width" "height=$height" progressive=1 \
    sample_aspect_num=1 sample_aspect_den=1 display_aspect_num=16 display_aspect_den=9 colorspace=709 >"$WORK/profile"
  case "$name" in
  linear-*)
    # From the left edge to the right one, white to black.
    pilo=(-filter pilo_gradient 'Gradient Geometry=Linear' 'Gradient Rotation=90' "Gradient Size=$width")
    peer_shape=(0=gradient_linear 5=0 6=0.5 7=1 8=0.5)
    ;;
  radial-*)
    # Around the centre, out to the left and right edges.
    pilo=(-filter pilo_gradient 'Gradient Geometry=Ellipse' "Gradient Size=$((width / 2))")
    peer_shape=(0=gradient_radial 5=0.5 6=0.5 7=1 8=0.5)
    ;;
  esac
  pilo+=('Start Color=#FFFFFF' 'End Color=#000000' 'Blend Mode=Normal')
  # cairogradient paints its start colour at the end point: the colours are given the other way round.
  peer=(-filter frei0r.cairogradient "${peer_shape[@]}" '1=#000000' 2=1 '3=#ffffff' 4=1 9=0 10=normal)
  run_round() {
    case $1 in
    none) run "$BUILD" ;;
    pilo) run "$BUILD" "${pilo[@]}" ;;
    peer) run "$BUILD" "${peer[@]}" ;;
    other) run "$VERSUS" "${pilo[@]}" ;;
    esac
  }
  compare_rounds mlt "$name" filter
done
