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

ROUNDS=3
FRAMES=100
CASES=()
BUILD_ARG=""
VERSUS=""
while (($#)); do
  case "$1" in
  --rounds) ROUNDS="${2:?--rounds needs a number}"; shift 2 ;;
  --frames) FRAMES="${2:?--frames needs a number}"; shift 2 ;;
  --case) CASES+=("${2:?--case needs a name}"); shift 2 ;;
  --versus) VERSUS="${2:?--versus needs a build folder}"; shift 2 ;;
  -h | --help) usage; exit 0 ;;
  -*) echo "unknown option $1 (see --help)" >&2; exit 2 ;;
  *) BUILD_ARG="$1"; shift ;;
  esac
done
[[ $ROUNDS =~ ^[1-9][0-9]*$ ]] || { echo "--rounds takes a whole number above 0, not '$ROUNDS'" >&2; exit 2; }
[[ $FRAMES =~ ^[1-9][0-9]*$ ]] || { echo "--frames takes a whole number above 0, not '$FRAMES'" >&2; exit 2; }
((${#CASES[@]})) || CASES=(linear-1080p radial-1080p linear-4k radial-4k)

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

median() {
  sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

for name in "${CASES[@]}"; do
  case "$name" in
  *-1080p) width=1920 height=1080 ;;
  *-4k) width=3840 height=2160 ;;
  *) echo "unknown case $name (linear|radial)-(1080p|4k)" >&2; exit 2 ;;
  esac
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
  *) echo "unknown case $name (linear|radial)-(1080p|4k)" >&2; exit 2 ;;
  esac
  pilo+=('Start Color=#FFFFFF' 'End Color=#000000' 'Blend Mode=Normal')
  # cairogradient paints its start colour at the end point: the colours are given the other way round.
  peer=(-filter frei0r.cairogradient "${peer_shape[@]}" '1=#000000' 2=1 '3=#ffffff' 4=1 9=0 10=normal)
  pilo_ms=() peer_ms=() ratios=() other_ms=() ab=()
  order=(none pilo peer)
  [[ -n $VERSUS ]] && order+=(other)
  for ((round = 0; round < ROUNDS; ++round)); do
    declare -A t=()
    for ((k = 0; k < ${#order[@]}; ++k)); do
      which=${order[$(((k + round) % ${#order[@]}))]}
      case $which in
      none) t[none]=$(run "$BUILD") ;;
      pilo) t[pilo]=$(run "$BUILD" "${pilo[@]}") ;;
      peer) t[peer]=$(run "$BUILD" "${peer[@]}") ;;
      other) t[other]=$(run "$VERSUS" "${pilo[@]}") ;;
      esac
    done
    read -r p c r < <(awk -v n="${t[none]}" -v p="${t[pilo]}" -v c="${t[peer]}" -v f="$FRAMES" \
      'BEGIN { r = (c > n) ? (p - n) / (c - n) : 0; printf "%.3f %.3f %.3f\n", 1000 * (p - n) / f, 1000 * (c - n) / f, r }')
    echo "$name round $((round + 1)): no filter ${t[none]} s, pilo_gradient ${t[pilo]} s, cairogradient ${t[peer]} s" \
      "-> $p / $c ms per frame, ratio $r"
    pilo_ms+=("$p") peer_ms+=("$c") ratios+=("$r")
    if [[ -n $VERSUS ]]; then
      read -r o a < <(awk -v n="${t[none]}" -v p="${t[pilo]}" -v o="${t[other]}" -v f="$FRAMES" \
        'BEGIN { r = (o > n) ? (p - n) / (o - n) : 0; printf "%.3f %.3f\n", 1000 * (o - n) / f, r }')
      echo "$name round $((round + 1)): the other build's filter ${t[other]} s -> $o ms per frame, this/other $a"
      other_ms+=("$o") ab+=("$a")
    fi
    unset t
  done
  echo "RATIO mlt-$name $(printf '%s\n' "${pilo_ms[@]}" | median) $(printf '%s\n' "${peer_ms[@]}" | median)" \
    "$(printf '%s\n' "${ratios[@]}" | median)"
  if [[ -n $VERSUS ]]; then
    echo "AB mlt-$name $(printf '%s\n' "${pilo_ms[@]}" | median) $(printf '%s\n' "${other_ms[@]}" | median)" \
      "$(printf '%s\n' "${ab[@]}" | median)"
  fi
done
