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

median() {
  sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Sizes of the plug-in's Gradient Size: 0..1 spans 1..2000 pixels.
size_value() {
  awk -v px="$1" 'BEGIN { printf "%.17g", (px - 1) / 1999 }'
}

for name in "${CASES[@]}"; do
  case "$name" in
  *-1080p) width=1920 height=1080 ;;
  *-4k) width=3840 height=2160 ;;
  *) echo "unknown case $name (linear|radial)-(1080p|4k)" >&2; exit 2 ;;
  esac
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
  *) echo "unknown case $name (linear|radial)-(1080p|4k)" >&2; exit 2 ;;
  esac
  pilo="frei0r=filter_name=pilo_gradient:filter_params=$("$PARAMS_TOOL" "$PLUGIN" "${pilo_settings[@]}" 'Blend Mode=Normal')"
  peer="frei0r=filter_name=cairogradient:filter_params=$peer"
  size="${width}x$height"
  pilo_ms=() peer_ms=() ratios=() other_ms=() ab=()
  order=(none pilo peer)
  [[ -n $VERSUS ]] && order+=(other)
  for ((round = 0; round < ROUNDS; ++round)); do
    declare -A t=()
    for ((k = 0; k < ${#order[@]}; ++k)); do
      which=${order[$(((k + round) % ${#order[@]}))]}
      case $which in
      none) t[none]=$(run "$size" "" "$BUILD/frei0r") ;;
      pilo) t[pilo]=$(run "$size" "$pilo" "$BUILD/frei0r") ;;
      peer) t[peer]=$(run "$size" "$peer" "$BUILD/frei0r") ;;
      other) t[other]=$(run "$size" "$pilo" "$VERSUS/frei0r") ;;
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
      echo "$name round $((round + 1)): the other build's plug-in ${t[other]} s -> $o ms per frame, this/other $a"
      other_ms+=("$o") ab+=("$a")
    fi
    unset t
  done
  echo "RATIO frei0r-$name $(printf '%s\n' "${pilo_ms[@]}" | median) $(printf '%s\n' "${peer_ms[@]}" | median)" \
    "$(printf '%s\n' "${ratios[@]}" | median)"
  if [[ -n $VERSUS ]]; then
    echo "AB frei0r-$name $(printf '%s\n' "${pilo_ms[@]}" | median) $(printf '%s\n' "${other_ms[@]}" | median)" \
      "$(printf '%s\n' "${ab[@]}" | median)"
  fi
done
