#!/usr/bin/env bash
# The MLT filter beside frei0r-plugins' cairogradient (the plug-in behind Shotcut's Gradient filter, which MLT
# loads as frei0r.cairogradient) in melt, on the same frames: an H.264 clip of ffmpeg's testsrc2 that the
# script makes (footage: moving pictures whose rows differ), decoded by MLT's avformat producer as an editor
# decodes it, and an opaque colour clip (solid: every row alike), each frame asked as RGBA as an editor's
# preview asks it, under a full-frame horizontal linear gradient and a centred radial one (radius half the
# width), two opaque colours, normal blend, at 1920x1080 and 3840x2160. Every round runs melt without a filter,
# with pilo_gradient and with cairogradient, in an order that turns from round to round. A filter's time is the
# least time of its run over the rounds less the least time of the run without a filter, as wall time and as
# CPU time (user + system, all threads; core-ms):
#   RATIO mlt-<source>-<shape>-<size> wall <pilo_gradient> <cairogradient> <ratio> cpu <pilo_gradient> <cairogradient> <ratio>
# in ms per frame. With --versus OTHER_BUILD the filter of another build runs in the same rounds too:
#   AB mlt-<source>-<shape>-<size> wall <this> <other> <this/other> cpu <this> <other> <this/other>
#
#   bench/mlt/vs_cairogradient.sh [--rounds N] [--frames N] [--case linear-1080p ...] [--source footage|solid]
#                                 [--versus DIR] [BUILD_DIR]
# Run after a Release build, when the machine is quiet (uptime); about a quarter of an hour with the defaults.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

usage() {
  sed -n '2,17s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"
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

# "WALL CPU" seconds of one melt run of the case's frames in the build given, with the filter's arguments
# (none: without a filter). melt now and then never ends after its last frame (MLT's own); such a run is made
# again, at most three times.
run() {
  local build="$1" status times
  shift
  for attempt in 1 2 3; do
    status=0
    times=$(MLT_REPOSITORY="$build/mlt/repository" MLT_DATA="$build/mlt/data" timed "$WORK/melt.log" \
      timeout $((60 + 2 * FRAMES)) melt -silent -profile "$WORK/profile" "$CLIP" out=$((FRAMES - 1)) "$@" \
      -consumer null real_time=-1 mlt_image_format=rgba terminate_on_pause=1) || status=$?
    if ((status == 0)); then
      echo "$times"
      return
    fi
    ((status == 124)) || { echo "melt failed (status $status): $* $(tail -n 5 "$WORK/melt.log")" >&2; exit 1; }
    echo "melt did not end (attempt $attempt): $*" >&2
  done
  echo "melt never ended: $*" >&2
  exit 1
}

# The footage clip of a size: FRAMES frames of testsrc2 in H.264 (yuv420p, as cameras and exports write it),
# made once per size.
footage_clip() {
  local width="$1" height="$2" clip="$WORK/testsrc2-${1}x$2.mp4"
  if [[ ! -f $clip ]]; then
    ffmpeg -hide_banner -nostdin -loglevel error -f lavfi -i "testsrc2=s=${width}x$height:r=25" -frames:v "$FRAMES" \
      -c:v libx264 -preset veryfast -crf 18 -pix_fmt yuv420p -g 50 "$clip.tmp.mp4" &&
      mv "$clip.tmp.mp4" "$clip" || { echo "could not make the clip $clip" >&2; exit 1; }
  fi
  echo "$clip"
}

for source in "${SOURCES[@]}"; do
  for name in "${CASES[@]}"; do
    read -r width height <<<"$(case_size "$name")"
    printf '%s\n' description=bench frame_rate_num=25 frame_rate_den=1 "width=$width" "height=$height" progressive=1 \
      sample_aspect_num=1 sample_aspect_den=1 display_aspect_num=16 display_aspect_den=9 colorspace=709 >"$WORK/profile"
    case $source in
    footage) CLIP=$(footage_clip "$width" "$height") ;;
    solid) CLIP="color:#336699" ;;
    esac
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
    compare_rounds mlt "$source-$name" filter
  done
done
