#!/usr/bin/env bash
# The filter's Kdenlive description and Shotcut panel against the filter, and the projects the two editors write
# with it rendered by melt against pilo-render, pixel for pixel.
#   editors.sh CASE   with MLT_REPOSITORY, MLT_DATA (the build's), PILO_RENDER, PILO_KDENLIVE_XML,
#                     PILO_SHOTCUT_PANEL (the panel's folder), PILO_BUILD_DIR (for kdenlive-entries) set
# CASE: kdenlive-description | kdenlive-entries | kdenlive-project | kdenlive-two-points | shotcut-panel |
#       shotcut-project
set -euo pipefail
CASE="$1"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
source "$HERE/../frei0r/lib.sh"

editors() { python3 "$HERE/editors.py" "$@"; }
query() {
  melt -query "filter=pilo_gradient" >query.txt 2>/dev/null || fail "melt -query failed"
  grep -q 'identifier' query.txt || fail "melt does not know the filter (MLT_REPOSITORY=${MLT_REPOSITORY:-})"
}
# project_frames EDITOR SOURCE FRAMES 'Name=value'...: the project as the editor writes it, rendered by melt
# into melt-0001.png... (MLT numbers its images from 1).
project_frames() {
  local editor="$1" source="$2" frames="$3"
  shift 3
  editors project "$editor" "$source" 320 180 "$frames" project.mlt "$@"
  melt_until_written "$frames" "melt-%04d.png" -silent project.mlt \
    -consumer "avformat:melt-%04d.png" vcodec=png pix_fmt=rgba real_time=0
}
render() {  # OUT [pilo-render arguments...]
  local out="$1"
  shift
  "$PILO_RENDER" --fill '#336699' -W 320 -H 180 --fps 25 -o "$out" "$@"
}
# No word from the filter in melt's log: it took every value the editor wrote.
quiet() {
  ! grep -i 'pilo\|gradient' melt.log || fail "the filter refused a value the $1 wrote"
}
# The editor's new filter renders as the effect's defaults, and values set by hand (a popup, a point moved on
# the monitor, a colour, a number keyframed) render as pilo-render renders them: at both keys' frames and
# halfway between.
#   editor_case EDITOR SOURCE POPUP POINT COLOUR KEYFRAMES | pilo-render arguments for the same
editor_case() {
  local editor="$1" source="$2"
  shift 2
  local hand=("$1" "$2" "$3" "$4")
  shift 4
  project_frames "$editor" "$source" 1
  quiet "$editor"
  render pilo-defaults.png
  same melt-0001.png pilo-defaults.png "$editor's defaults"
  project_frames "$editor" "$source" 11 "${hand[@]}"
  quiet "$editor"
  for frame in 0 5 10; do
    render "pilo-$frame.png" "$@" --time "$(awk -v f=$frame 'BEGIN { print f / 25 }')"
    same "$(printf 'melt-%04d.png' $((frame + 1)))" "pilo-$frame.png" "$editor's project, frame $frame"
  done
  idiff -fail 0 -warn 0 melt-0001.png melt-0011.png >/dev/null && fail "the keyframes changed nothing"
  echo "$editor's project renders as pilo-render"
}

case "$CASE" in
kdenlive-description)
  xmllint --noout "$PILO_KDENLIVE_XML"
  [[ $(xmllint --xpath 'string(/effect/@tag)' "$PILO_KDENLIVE_XML") == pilo_gradient ]] || fail "the description's tag is not pilo_gradient"
  query
  editors check kdenlive "$PILO_KDENLIVE_XML" query.txt
  ;;
kdenlive-entries)
  # Everything installed (the MLT filter and the frei0r plug-in), Kdenlive lists one Pilo Gradient.
  DESTDIR="$WORK/root" cmake --install "$PILO_BUILD_DIR" >/dev/null || fail "the install failed"
  plugin="$(find "$WORK/root" -path '*/frei0r-1/pilo_gradient.so' | head -1)"
  [[ -n $plugin ]] || fail "the install holds no frei0r plug-in"
  FREI0R_PATH="$(dirname "$plugin")" melt -query filters >filters.txt 2>/dev/null || fail "melt -query failed"
  editors kdenlive-entries "$WORK/root" filters.txt
  ;;
kdenlive-project)
  # Kdenlive keys frames ('0=...'), draws points as boxes (the point is the box's centre: 150+32, 40+18).
  editor_case kdenlive "$PILO_KDENLIVE_XML" 'Gradient Geometry=Ellipse' 'Gradient Center=0=150 40 64 36' \
    'End Color=0xff8000ff' 'Gradient Size=0=40;10=120' \
    --set 'Gradient Geometry=Ellipse' --set 'Gradient Center=182,58' --set 'End Color=#FF8000' \
    --key 'Gradient Size@0=40' --key 'Gradient Size@0.4=120'
  ;;
kdenlive-two-points)
  # Kdenlive places Start and End by their coordinates in percent of the frame, keyed as its numbers are:
  # 10% of 320 and 50% of 180; End from 90% to 60% of the width at 25% of the height.
  project_frames kdenlive "$PILO_KDENLIVE_XML" 11 'Coord Mode=Two Points' 'Gradient Start X=0=10' \
    'Gradient Start Y=0=50' 'Gradient End X=0=90;10=60'
  quiet kdenlive
  for frame in 0 5 10; do
    render "pilo-$frame.png" --set 'Coord Mode=Two Points' --set 'Gradient Start=32,90' \
      --key 'Gradient End@0=288,45' --key 'Gradient End@0.4=192,45' --time "$(awk -v f=$frame 'BEGIN { print f / 25 }')"
    same "$(printf 'melt-%04d.png' $((frame + 1)))" "pilo-$frame.png" "Kdenlive's Two Points, frame $frame"
  done
  echo "Kdenlive's Two Points render as pilo-render"
  ;;
shotcut-panel)
  grep -q "mlt_service: 'pilo_gradient'" "$PILO_SHOTCUT_PANEL/meta.qml" || fail "meta.qml names another service"
  for file in meta.qml ui.qml vui.qml panel.js controls.js; do
    [[ -f $PILO_SHOTCUT_PANEL/$file ]] || fail "the panel has no $file"
  done
  query
  editors check shotcut "$PILO_SHOTCUT_PANEL/controls.js" query.txt
  editors agree "$PILO_KDENLIVE_XML" "$PILO_SHOTCUT_PANEL/controls.js"
  ;;
shotcut-project)
  # Shotcut keys clock times, and writes a point as a rectangle of no size at the point.
  editor_case shotcut "$PILO_SHOTCUT_PANEL/controls.js" 'Gradient Geometry=Angular' 'Gradient Center=200 50 0 0 1' \
    'End Color=#FF8000' 'Gradient Rotation=00:00:00.000=0;00:00:00.400=90' \
    --set 'Gradient Geometry=Angular' --set 'Gradient Center=200,50' --set 'End Color=#FF8000' \
    --key 'Gradient Rotation@0=0' --key 'Gradient Rotation@0.4=90'
  ;;
*)
  fail "unknown case $CASE"
  ;;
esac
