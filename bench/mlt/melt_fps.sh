#!/usr/bin/env bash
# melt with the MLT filter on a 1920x1080 clip of 100 frames, against the same run without it: the filter's
# frames per second in melt; then the filter's own share of a frame (mlt-overhead).
#   bench/mlt/melt_fps.sh [BUILD_DIR]     (default build/; run when the machine is quiet; a few minutes)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD="$(cd "${1:-$ROOT/build}" && pwd)"
export MLT_REPOSITORY="$BUILD/mlt/repository" MLT_DATA="$BUILD/mlt/data"
SETTINGS=('Gradient Geometry=Ellipse' 'Gradient Center=0=400,300;99=1500,800' 'Gradient Size=300'
  'Repeat Mode=Mirror' 'Interpolation=Lab' 'Blend Mode=Overlay')
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
printf '%s\n' description=bench frame_rate_num=25 frame_rate_den=1 width=1920 height=1080 progressive=1 \
  sample_aspect_num=1 sample_aspect_den=1 display_aspect_num=16 display_aspect_den=9 colorspace=709 >"$WORK/profile"

# Wall seconds of one melt run of 100 frames, with the filter's arguments given (none: without it), each
# frame asked as RGBA as an editor's preview asks it.
run() {
  local start end
  start=$(date +%s.%N)
  timeout 600 melt -silent -profile "$WORK/profile" color:#336699 out=99 "$@" \
    -consumer null real_time=-1 mlt_image_format=rgba terminate_on_pause=1 </dev/null >/dev/null 2>&1
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}
best() {  # the fastest of three runs: the machines are shared
  local best="" t
  for _ in 1 2 3; do
    t=$(run "$@")
    if [[ -z $best ]] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
  done
  echo "$best"
}
filter=$(best -filter pilo_gradient "${SETTINGS[@]}")
plain=$(best)
awk -v f="$filter" -v c="$plain" 'BEGIN {
  printf "melt, 100 frames 1920x1080: with the filter %.2f s (%.1f fps), without %.2f s (%.1f fps)\n", f, 100 / f, c, 100 / c
  printf "FILTER_FPS %.1f (the filter alone: %.1f ms/frame)\n", 100 / (f - c), 1000 * (f - c) / 100
}'
# The filter's own share, on one processor: the effect's pixel work and the filter's own are then both timed
# as the work they are, not as how many processors the host's iteration found free on a shared machine.
set_args=()
for item in "${SETTINGS[@]}"; do set_args+=(--set "${item/;99=/;49=}"); done
taskset -c 0 "$BUILD/bench/mlt-overhead" --size 1920x1080 --frames 50 "${set_args[@]}"
