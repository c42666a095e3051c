#!/usr/bin/env bash
# ffmpeg with the frei0r plug-in on a 1920x1080 clip of 100 frames, against the same run with a plain copy
# filter: the filter's frames per second; then the plug-in's own share (frei0r-overhead).
#   bench/frei0r/ffmpeg_fps.sh [BUILD_DIR]     (default build/; run when the machine is quiet)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD="$(cd "${1:-$ROOT/build}" && pwd)"
export FREI0R_PATH="$BUILD/frei0r"
SETTINGS=('Gradient Geometry=Ellipse' 'Gradient Size=0.15' 'Repeat Mode=Mirror' 'Interpolation=Lab' 'Blend Mode=Overlay')
PARAMS="$("$BUILD/tests/frei0r-filter-params" "$BUILD/frei0r/pilo_gradient.so" "${SETTINGS[@]}")"
SOURCE="color=c=0x336699:s=1920x1080:r=25:d=4,format=rgba"

# Wall seconds of one ffmpeg run with the filter graph given.
run() {
  ffmpeg -hide_banner -nostdin -benchmark -f lavfi -i "$SOURCE" -vf "$1" -frames:v 100 -f null - 2>&1 |
    sed -n 's/.*rtime=\([0-9.]*\)s.*/\1/p'
}
best() {  # the fastest of three runs: the machines are shared
  local best="" t
  for _ in 1 2 3; do
    t=$(run "$1")
    if [[ -z $best ]] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
  done
  echo "$best"
}
filter=$(best "frei0r=filter_name=pilo_gradient:filter_params=$PARAMS")
copy=$(best "copy")
awk -v f="$filter" -v c="$copy" 'BEGIN {
  printf "ffmpeg, 100 frames 1920x1080: with the filter %.2f s (%.1f fps), with copy %.2f s (%.1f fps)\n", f, 100 / f, c, 100 / c
  printf "FILTER_FPS %.1f (the filter alone: %.1f ms/frame)\n", 100 / (f - c), 1000 * (f - c) / 100
}'
"$BUILD/bench/frei0r-overhead" --size 1920x1080 --frames 100 \
  --params "$(printf '%s;' "${SETTINGS[@]}")"
