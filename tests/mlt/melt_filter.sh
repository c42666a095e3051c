#!/usr/bin/env bash
# The native MLT filter in melt, against pilo-render with the same settings, pixel for pixel.
#   melt_filter.sh CASE   with MLT_REPOSITORY, MLT_DATA (the build's), PILO_RENDER, PILO_MLT_METADATA set
# CASE: query | defaults | shapes | places | keyframes | stops | speed | half-size | threads | bad-values | pixel-aspect
set -euo pipefail
CASE="$1"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
source "$HERE/../frei0r/lib.sh"

# A 640x360 profile at 25 fps, square pixels.
printf '%s\n' description=test frame_rate_num=25 frame_rate_den=1 width=640 height=360 progressive=1 \
  sample_aspect_num=1 sample_aspect_den=1 display_aspect_num=16 display_aspect_den=9 colorspace=709 >profile

# melt_frames FRAMES OUT_PATTERN 'Name=value'... [-- consumer properties...]: the filter over a colour clip of
# FRAMES frames, written as PNG files numbered from 1.
melt_frames() {
  local frames="$1" out="$2" filter=() consumer=()
  shift 2
  while (($#)) && [[ $1 != -- ]]; do filter+=("$1"); shift; done
  (($#)) && shift
  consumer=("$@")
  melt_until_written "$frames" "$out" -silent -profile profile color:#336699 out=$((frames - 1)) \
    -filter pilo_gradient "${filter[@]}" -consumer "avformat:$out" vcodec=png pix_fmt=rgba real_time=0 "${consumer[@]}"
}
# render OUT [pilo-render arguments...]: the frame over the same colour at the profile's size.
render() {
  local out="$1"
  shift
  "$PILO_RENDER" --fill '#336699' -W 640 -H 360 --fps 25 -o "$out" "$@"
}
# sets 'Name=value'...: the same settings as pilo-render --set arguments.
sets() {
  local item
  for item in "$@"; do printf '%s\0%s\0' --set "$item"; done
}
# still NAME 'Name=value'...: one frame through melt and pilo-render, equal to the bit.
still() {
  local name="$1" set_args=()
  shift
  melt_frames 1 "melt-$name-%04d.png" "$@"
  mapfile -d '' set_args < <(sets "$@")
  render "pilo-$name.png" "${set_args[@]}"
  same "melt-$name-0001.png" "pilo-$name.png" "$name"
}

case "$CASE" in
query)
  # melt describes every property the filter reads, with its default.
  melt -query "filter=pilo_gradient" >query.txt 2>/dev/null || fail "melt -query failed"
  count=0
  while IFS='|' read -r _ name _ _ default_value _; do
    name="$(sed 's/^ *//; s/ *$//' <<<"$name")"
    default_value="$(sed 's/^ *`//; s/` *$//' <<<"$default_value")"
    grep -qxF "  - identifier: $name" query.txt || fail "melt -query does not list '$name'"
    [[ $default_value == on || $default_value == off ]] && continue
    sed -n "/^  - identifier: $name\$/,/^  - identifier/p" query.txt |
      grep -qxF -e "    default: $default_value" -e "    default: \"$default_value\"" ||
      fail "melt -query gives '$name' another default than $default_value"
    count=$((count + 1))
  done < <("$PILO_MLT_METADATA" --markdown)
  ((count > 20)) || fail "only $count properties checked"
  echo "melt lists the $count properties with their defaults"
  ;;
defaults)
  # Nothing set, and every property set to the default its description gives: the effect's defaults.
  still defaults
  defaults=()
  while IFS='|' read -r _ name _ _ default_value _; do
    name="$(sed 's/^ *//; s/ *$//' <<<"$name")"
    default_value="$(sed 's/^ *`//; s/` *$//' <<<"$default_value")"
    defaults+=("$name=$default_value")
  done < <("$PILO_MLT_METADATA" --markdown)
  melt_frames 1 "melt-spelled-%04d.png" "${defaults[@]}"
  same melt-spelled-0001.png pilo-defaults.png "every default spelled out"
  echo "defaults equal"
  ;;
shapes)
  for shape in Linear Ellipse Rectangle Polygon Angular; do
    still "$shape" "Gradient Geometry=$shape" 'Gradient Size=140' 'Gradient Rotation=30' 'Repeat Mode=Mirror' \
      'Form Aspect Ratio=60' 'Form Divisions=3' 'Blend Mode=Overlay' 'End Color=#F2AA4C'
  done
  echo "every shape equal"
  ;;
places)
  still centre-pixels 'Gradient Geometry=Ellipse' 'Gradient Center=150.5,90' 'Gradient Size=120'
  still centre-percent 'Gradient Geometry=Rectangle' 'Gradient Center=80%,25%' 'Gradient Size=90'
  still two-points 'Coord Mode=Two Points' 'Gradient Start=100,300' 'Gradient End=500,40' 'Repeat Mode=Cycle'
  # MLT's own forms of a point: blanks between the parts, and a rectangle standing for its centre.
  melt_frames 1 "melt-forms-%04d.png" 'Coord Mode=Two Points' 'Gradient Start=100 300' 'Gradient End=450 0 100 80 1' \
    'Repeat Mode=Cycle'
  same melt-forms-0001.png pilo-two-points.png "points as 'x y' and as a rectangle"
  echo "points placed equal"
  ;;
keyframes)
  # Frame 12 lies halfway between keys at 0 and 24 (0.96 s); the values there are exact in binary.
  ours=('Gradient Geometry=Ellipse' 'Gradient Center=0=100,100;24=300,200' 'Gradient Size=0=100;24=300'
    'Start Color=0=#000000;24=#FFFFFF' 'Repeat Mode=0=Cycle;12=Mirror;24=Constant')
  melt_frames 13 "melt-%04d.png" "${ours[@]}"
  render pilo-12.png --set 'Gradient Geometry=Ellipse' --key 'Gradient Center@0=100,100' \
    --key 'Gradient Center@0.96=300,200' --key 'Gradient Size@0=100' --key 'Gradient Size@0.96=300' \
    --set 'Start Color=#808080' --set 'Repeat Mode=Mirror' --time 0.48
  same melt-0013.png pilo-12.png "frame 12, between the keys"
  # Popups hold each key's value until the next: frame 11 is still Cycle.
  render pilo-11.png --set 'Gradient Geometry=Ellipse' --set 'Gradient Center=191.66666666666666,145.83333333333334' \
    --set 'Gradient Size=191.66666666666666' --set 'Start Color=#757575' --set 'Repeat Mode=Cycle' --time 0.44
  same melt-0012.png pilo-11.png "frame 11, the popup held"
  echo "keyframed frames equal"
  ;;
stops)
  # Colour stops in melt as in pilo-render: a sunset in OkLCh with a hard edge, then keyframed stops.
  still stops 'Gradient Rotation=90' 'Gradient Size=600' 'Interpolation=OkLCh' 'Stop Count=6' \
    'Stop 2 Color=#FF7A00' 'Stop 3 Color=#FFD23F' 'Stop 3 Position=40' 'Stop 4 Color=#C2185B' \
    'Stop 4 Position=40' 'Stop 5 Opacity=30'
  # Frame 12 lies halfway between keys at 0 and 24: Stop 2 at 40 %, Stop 3 grey.
  melt_frames 13 "melt-keyed-%04d.png" 'Gradient Rotation=90' 'Stop Count=4' 'Stop 2 Position=0=20;24=60' \
    'Stop 3 Color=0=#000000;24=#FFFFFF'
  render pilo-keyed.png --set 'Gradient Rotation=90' --set 'Stop Count=4' --set 'Stop 2 Position=40' \
    --set 'Stop 3 Color=#808080' --time 0.48
  same melt-keyed-0013.png pilo-keyed.png "frame 12, stops between their keys"
  echo "colour stops equal"
  ;;
speed)
  # Gradient Speed on the filter's clock: its position from its in point over 25 fps.
  settings=('Gradient Geometry=Angular' 'Gradient Speed=0.3' 'Repeat Mode=Mirror' 'Form Divisions=2')
  mapfile -d '' set_args < <(sets "${settings[@]}")
  melt_frames 38 "melt-%04d.png" "${settings[@]}"
  render pilo-37.png "${set_args[@]}" --time 1.48
  same melt-0038.png pilo-37.png "frame 37"
  idiff -fail 0 -warn 0 melt-0001.png melt-0038.png >/dev/null && fail "the gradient did not move"
  # A filter that starts later counts from its own in point.
  melt_until_written 10 "late-%04d.png" -silent -profile profile color:#336699 out=39 -filter pilo_gradient in=30 \
    "${settings[@]}" -consumer "avformat:late-%04d.png" vcodec=png pix_fmt=rgba real_time=0 in=30
  render pilo-7.png "${set_args[@]}" --time 0.28
  same late-0008.png pilo-7.png "frame 37 of a filter from frame 30"
  echo "Speed moves on the filter's clock"
  ;;
half-size)
  # A consumer at half the profile's size (preview scaling): pilo-render's downsampled layer, bit for bit.
  for settings in "Gradient Geometry=Ellipse;Gradient Center=150,100;Gradient Size=120;Form Aspect Ratio=70" \
    "Coord Mode=Two Points;Gradient Start=100,300;Gradient End=500,40;Repeat Mode=Mirror"; do
    IFS=';' read -ra items <<<"$settings"
    mapfile -d '' set_args < <(sets "${items[@]}")
    melt_frames 1 "half-%04d.png" "${items[@]}" -- scale=0.5
    render pilo-half.png "${set_args[@]}" --downsample 2
    same half-0001.png pilo-half.png "half size of '$settings'"
  done
  echo "half-size frames equal --downsample 2"
  ;;
threads)
  # Several frames at once, as an editor previews: the same frames as one at a time.
  ours=('Gradient Geometry=Polygon' 'Gradient Size=0=60;24=200' 'Gradient Rotation=0=0;24=90' 'Gradient Speed=0.5'
    'Repeat Mode=Mirror' 'Blend Mode=Overlay')
  melt_frames 25 "alone-%04d.png" "${ours[@]}"
  parallel_like_alone 25 alone threads melt_frames 25 "threads-%04d.png" "${ours[@]}" -- real_time=-2
  echo "25 frames rendered two at a time equal"
  ;;
pixel-aspect)
  # Profiles whose pixels are not square (HDV 1440x1080's 4:3 and PAL DV's 16:15, at smaller sizes): the frames
  # of pilo-render --pixel-aspect, bit for bit, and not those of square pixels.
  for spec in "480 360 4 3 16 9" "360 288 16 15 4 3"; do
    read -r w h num den dnum dden <<<"$spec"
    printf '%s\n' description=test frame_rate_num=25 frame_rate_den=1 width="$w" height="$h" progressive=1 \
      sample_aspect_num="$num" sample_aspect_den="$den" display_aspect_num="$dnum" display_aspect_den="$dden" \
      colorspace=709 >profile
    for settings in "Gradient Geometry=Ellipse;Gradient Center=200,150;Gradient Size=100;Gradient Rotation=30" \
      "Coord Mode=Two Points;Gradient Start=100,250;Gradient End=300,40;Repeat Mode=Mirror" \
      "Gradient Geometry=Polygon;Form Points=5;Gradient Size=90;Gradient Rotation=20;Blend Mode=Overlay"; do
      IFS=';' read -ra items <<<"$settings"
      mapfile -d '' set_args < <(sets "${items[@]}")
      melt_frames 1 "aspect-%04d.png" "${items[@]}"
      "$PILO_RENDER" --fill '#336699' -W "$w" -H "$h" --fps 25 -o pilo-aspect.png "${set_args[@]}" --pixel-aspect "$num:$den"
      same aspect-0001.png pilo-aspect.png "'$settings' on pixels $num:$den"
      "$PILO_RENDER" --fill '#336699' -W "$w" -H "$h" --fps 25 -o pilo-square.png "${set_args[@]}"
      idiff -fail 0 -warn 0 aspect-0001.png pilo-square.png >/dev/null && fail "'$settings' on pixels $num:$den as on square ones"
    done
  done
  echo "pixels that are not square shape the gradient as pilo-render --pixel-aspect does"
  ;;
bad-values)
  # Each bad value leaves its control as it was (here its default, the only value it had), is logged once
  # with the property's name and why, and the frame renders with the other values. Each run sets several
  # bad values (lines "Name=value<TAB>why"; "--" ends a run).
  good=('Gradient Geometry=Ellipse' 'Gradient Size=120' 'Gradient Center=200,120' 'End Color=#F2AA4C'
    'Blend Mode=Overlay')
  check_run() {
    local others=() item bad why
    for item in "${good[@]}"; do
      [[ " ${names[*]} " == *" ${item%%=*} "* ]] || others+=("$item")
    done
    mapfile -d '' set_args < <(sets "${others[@]}")
    render pilo-good.png "${set_args[@]}"
    melt_frames 3 "bad-%04d.png" "${others[@]}" "${bads[@]}"
    for i in 1 2 3; do same "bad-000$i.png" pilo-good.png "'${bads[*]}', frame $i"; done
    for i in "${!bads[@]}"; do
      bad="${bads[$i]}" why="${whys[$i]}"
      [[ $(grep -cF "${bad%%=*} = \"${bad#*=}\"" melt.log) -eq 1 ]] || { cat melt.log >&2; fail "'$bad' not logged once"; }
      grep -F "${bad%%=*} = \"${bad#*=}\"" melt.log | grep -qF "$why" || { cat melt.log >&2; fail "'$bad': no '$why'"; }
    done
  }
  bads=() whys=() names=()
  while IFS=$'\t' read -r bad why; do
    if [[ $bad == -- ]]; then
      check_run
      bads=() whys=() names=()
      continue
    fi
    bads+=("$bad") whys+=("$why") names+=("${bad%%=*}")
  done <<'BAD'
Gradient Geometry=Hexagon	is not a choice
Gradient Size=abc	is not a number
Gradient Center=left	expected a point
Start Color=#FF000080	takes no alpha
Dither (8-bit)=maybe	expected on or off
--
Blend Mode=(-	is not a choice
Gradient Size=0	is outside 1..30000
Gradient Center=10%,x%	is not a percentage
End Color=red	expected a colour
Start Color=0xff000080	takes no alpha
Form Points=2.5	is not a whole number
--
Gradient Size=0=100;12=nan	is not a
Gradient Center=40000,10	is outside
--
BAD
  echo "bad values logged and kept out"
  ;;
*)
  fail "unknown case $CASE"
  ;;
esac
