#!/usr/bin/env bash
# Peak memory (resident set) of melt on a 3840x2160 clip with no filter, one and 50 of the effect's filters, the
# native MLT filter and the frei0r plug-in through MLT, one and two rendering threads: what the filters hold
# beyond the frames themselves.
#   bench/mlt/memory.sh [BUILD_DIR] [FRAMES]    (default build/, 10 frames; a few minutes)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD="$(cd "${1:-$ROOT/build}" && pwd)"
FRAMES="${2:-10}"
export MLT_REPOSITORY="$BUILD/mlt/repository" MLT_DATA="$BUILD/mlt/data" FREI0R_PATH="$BUILD/frei0r"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
printf '%s\n' description=bench frame_rate_num=25 frame_rate_den=1 width=3840 height=2160 progressive=1 \
  sample_aspect_num=1 sample_aspect_den=1 display_aspect_num=16 display_aspect_den=9 colorspace=709 >"$WORK/profile"

# Peak resident megabytes of one melt run with `count` filters of service `service` (count 0: none).
peak() {
  local service="$1" count="$2" threads="$3" filters=() i
  for ((i = 0; i < count; i++)); do
    filters+=(-filter "$service" 'Gradient Geometry=Ellipse' "Gradient Size=$((200 + i))" 'Blend Mode=Overlay')
  done
  /usr/bin/time -f %M -o "$WORK/kb" timeout 1200 melt -silent -profile "$WORK/profile" color:#336699 \
    out=$((FRAMES - 1)) "${filters[@]}" -consumer null real_time="$threads" mlt_image_format=rgba \
    terminate_on_pause=1 </dev/null >/dev/null 2>"$WORK/log" || { cat "$WORK/log" >&2; exit 1; }
  awk '{ printf "%.0f", $1 / 1024 }' "$WORK/kb"
}

printf '%-22s %8s %10s %10s %10s %s\n' service real_time "0 filters" "1 filter" "50 filters" "50 less 0"
for service in pilo_gradient frei0r.pilo_gradient; do
  for threads in -1 -2; do
    none=$(peak "$service" 0 "$threads")
    one=$(peak "$service" 1 "$threads")
    fifty=$(peak "$service" 50 "$threads")
    printf '%-22s %8s %7s MB %7s MB %7s MB %5s MB (a frame: %.0f MB)\n' "$service" "$threads" "$none" "$one" \
      "$fifty" "$((fifty - none))" "$(awk 'BEGIN { print 3840 * 2160 * 4 / 1048576 }')"
  done
done
