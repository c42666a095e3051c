#!/usr/bin/env bash
# The frei0r plug-in in the real programs, against pilo-render with the same settings, pixel for pixel.
#   real_programs.sh CASE   with PILO_FREI0R_DIR, PILO_RENDER, PILO_FILTER_PARAMS, PILO_UPDATE_HASH set
#                           (CTest sets them)
# CASE: stills | sequence | ffmpeg-realigned | time-units | melt-keyframes | melt-threads | bad-values
set -euo pipefail
CASE="$1"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
export FREI0R_PATH="$PILO_FREI0R_DIR"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

trim() { sed 's/^ *//; s/ *$//' <<<"$1"; }
source "$HERE/lib.sh"

# filter_params for "Name=value; Name=value" (empty: the plug-in's defaults).
params() {
  local args=() item
  IFS=';' read -ra items <<<"$1"
  for item in "${items[@]}"; do
    item="$(trim "$item")"
    [[ -n $item ]] && args+=("$item")
  done
  "$PILO_FILTER_PARAMS" "$PILO_FREI0R_DIR/pilo_gradient.so" "${args[@]}"
}
# pilo-render --set arguments for the same form.
sets() {
  local item
  IFS=';' read -ra items <<<"$1"
  for item in "${items[@]}"; do
    item="$(trim "$item")"
    [[ -n $item ]] && printf '%s\0%s\0' --set "$item"
  done
  return 0
}
ffmpeg_frames() {  # SIZE FRAMES FILTER_PARAMS OUT_PATTERN
  ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "color=c=0x336699:s=$1:r=25:d=$2,format=rgba" \
    -vf "frei0r=filter_name=pilo_gradient:filter_params=$3" -frames:v "$2" -start_number 0 "$4"
}
render() {  # SIZE OUT SETTINGS [more pilo-render args]
  local size="$1" out="$2" settings="$3"
  shift 3
  local set_args=()
  mapfile -d '' set_args < <(sets "$settings")
  "$PILO_RENDER" --fill '#336699' -W "${size%x*}" -H "${size#*x}" -o "$out" "${set_args[@]}" "$@"
}

case "$CASE" in
stills)
  count=0
  while IFS='|' read -r name size frei0r natural; do
    name="$(trim "$name")"
    [[ -z $name || $name == \#* ]] && continue
    size="$(trim "$size")"
    ffmpeg_frames "$size" 1 "$(params "$frei0r")" "ffmpeg-$name.png" || fail "$name: ffmpeg failed"
    render "$size" "pilo-$name.png" "$natural"
    same "ffmpeg-$name.png" "pilo-$name.png" "$name"
    count=$((count + 1))
  done <"$HERE/ffmpeg_stills.txt"
  echo "$count settings: ffmpeg's frames equal pilo-render's"
  ;;
sequence)
  # Gradient Speed 1 span per second: every frame moves; ffmpeg's time, pilo-render's --frames at 25 fps.
  f='Gradient Geometry=Angular; Form Divisions=0.03125; Gradient Speed=0.75; Repeat Mode=Mirror'
  n='Gradient Geometry=Angular; Form Divisions=2.96875; Gradient Speed=1; Repeat Mode=Mirror'
  ffmpeg_frames 640x360 25 "$(params "$f")" "ffmpeg-%04d.png"
  render 640x360 "pilo-%04d.png" "$n" --frames 0-24 --fps 25
  for i in $(seq -f '%04g' 0 24); do same "ffmpeg-$i.png" "pilo-$i.png" "frame $i"; done
  idiff -fail 0 -warn 0 ffmpeg-0000.png ffmpeg-0001.png >/dev/null && fail "the gradient did not move"
  echo "25 frames equal"
  ;;
ffmpeg-realigned)
  # Decoded 720x576 video, whose frames ffmpeg 5.1's frei0r filter copies to re-align them and hands over
  # without a time: the plug-in says so once, with the README's workaround, and that workaround (padding the
  # width to a multiple of 64) keeps the time: ffmpeg's frames equal pilo-render's at the padded width, cut.
  f='Gradient Geometry=Angular; Form Divisions=0.03125; Gradient Speed=0.75; Repeat Mode=Mirror'
  n='Gradient Geometry=Angular; Form Divisions=2.96875; Gradient Speed=1; Repeat Mode=Mirror'
  ffmpeg -hide_banner -loglevel error -nostdin -f lavfi -i testsrc2=s=720x576:r=25:d=0.12 -c:v libx264 \
    -pix_fmt yuv420p clip.mp4
  filter="frei0r=filter_name=pilo_gradient:filter_params=$(params "$f")"
  ffmpeg -hide_banner -loglevel error -nostdin -i clip.mp4 -vf "$filter" -start_number 0 bare-%04d.png 2>bare.log
  cat bare.log >&2
  workaround='pad=ceil(iw/64)*64:ih,frei0r=...,crop=<width>:ih:0:0'
  [[ $(grep -c 'pilo_gradient: ffmpeg handed over no time' bare.log) == 1 ]] || fail "no time, yet not said once"
  grep -qF "$workaround" bare.log || fail "the warning does not give the workaround"
  readme_vf=$(sed -n 's/^ *-vf "\(pad=ceil(iw\/64)\*64:ih,frei0r=[^"]*\)".*/\1/p' "$HERE/../../README.md")
  [[ $readme_vf == 'pad=ceil(iw/64)*64:ih,frei0r=filter_name=pilo_gradient:filter_params=Angular,crop=720:ih:0:0' ]] ||
    fail "the README's workaround is not the one tested here: '$readme_vf'"
  ffmpeg -hide_banner -loglevel error -nostdin -i clip.mp4 -vf "${readme_vf%%frei0r=*}$filter,crop${readme_vf##*,crop}" \
    -start_number 0 padded-%04d.png 2>padded.log
  [[ ! -s padded.log ]] || { cat padded.log >&2; fail "the padded frames were not handed over whole"; }
  render 768x576 "pilo-%04d.png" "$n" --frames 0-2 --fps 25
  for i in 0000 0001 0002; do
    oiiotool "pilo-$i.png" --cut 720x576+0+0 -o "cut-$i.png"
    same "padded-$i.png" "cut-$i.png" "padded frame $i"
  done
  idiff -fail 0 -warn 0 padded-0000.png padded-0002.png >/dev/null && fail "the padded gradient did not move"
  echo "720x576: the missing time said once; padded to 768 the frames keep their time"
  # A time stamp beyond the host's clock (46 days) on a frame 64 wide: said once as that, not as a missing
  # time, and rendered at time 0.
  ffmpeg -hide_banner -loglevel error -nostdin -f lavfi -i color=c=0x336699:s=64x36:r=25:d=0.12,format=rgba \
    -vf "setpts=PTS+4000000/TB,$filter" -start_number 0 late-%04d.png 2>late.log
  cat late.log >&2
  [[ $(grep -c 'pilo_gradient: a frame at 4000000 s (46 days 7 h 6 min) is beyond the' late.log) == 1 ]] ||
    fail "a time beyond the host's clock, yet not said once"
  grep -q 'handed over no time' late.log && fail "a time beyond the host's clock said to be none"
  render 64x36 pilo-late.png "$n"
  same late-0002.png pilo-late.png "a frame beyond the host's clock"
  echo "46 days in: said once, rendered at time 0"
  ;;
time-units)
  # One frame at half a second, asked for as each caller says it: ffmpeg's library and a program named
  # ffmpeg calling from itself (as a statically linked ffmpeg does) in milliseconds, any other in seconds,
  # unless PILO_FREI0R_TIME_UNIT states the unit.
  cp "$PILO_UPDATE_HASH" ffmpeg
  cp "$PILO_UPDATE_HASH" host
  so="$PILO_FREI0R_DIR/pilo_gradient.so"
  look=('Gradient Geometry=Angular' 'Gradient Speed=0.75')
  half=$(./host "$so" 0.5 "${look[@]}")
  [[ $half != $(./host "$so" 0 "${look[@]}") ]] || fail "the gradient did not move"
  while read -r program time unit; do
    [[ $unit == - ]] && unit=""
    got=$(PILO_FREI0R_TIME_UNIT="$unit" "./$program" "$so" "$time" "${look[@]}" 2>err.log)
    [[ $got == "$half" ]] || fail "$program at $time with PILO_FREI0R_TIME_UNIT='$unit' is not half a second"
    if [[ $unit == bogus ]]; then
      grep -q 'PILO_FREI0R_TIME_UNIT="bogus" is not a time unit' err.log || fail "a bogus unit was not named"
    fi
  done <<'CASES'
ffmpeg 500 -
host 0.5 -
ffmpeg 0.5 s
ffmpeg 0.5 seconds
host 500 ms
host 500 milliseconds
ffmpeg 500 bogus
host 0.5 bogus
CASES
  # ffmpeg itself, through libavfilter, in milliseconds: its frame 12 (0.48 s at 25 fps) is pilo-render's.
  ffmpeg_frames 64x36 13 "$(params 'Gradient Geometry=Angular; Gradient Speed=0.75')" "ffmpeg-%04d.png"
  render 64x36 pilo-0.48.png 'Gradient Geometry=Angular; Gradient Speed=1' --time 0.48
  same ffmpeg-0012.png pilo-0.48.png "ffmpeg's frame at 0.48 s"
  echo "time units as each caller counts them"
  ;;
melt-keyframes | melt-threads)
  # MLT interpolates "Gradient Rotation" between keys at frames 0 and 16 (a quarter of a turn per 8 frames,
  # values exact in binary), on a frame of odd size; pilo-render gets each frame's value.
  printf '%s\n' description=test frame_rate_num=25 frame_rate_den=1 width=638 height=361 progressive=1 \
    sample_aspect_num=1 sample_aspect_den=1 display_aspect_num=638 display_aspect_den=361 colorspace=709 >profile
  melt_frames() {  # OUT_PATTERN [consumer properties]
    local out="$1"
    shift
    melt_until_written 25 "$out" -silent -profile profile color:#336699 out=24 -filter frei0r.pilo_gradient \
      'Gradient Geometry=Rectangle' 'Gradient Size=0.046875' 'Gradient Rotation=0=0;16=0.5' 'Blend Mode=Overlay' \
      -consumer "avformat:$out" vcodec=png pix_fmt=rgba "$@"
  }
  if [[ $CASE == melt-keyframes ]]; then
    melt_frames "melt-%04d.png" real_time=0
    for i in $(seq 0 24); do
      degrees=$(awk -v i="$i" 'BEGIN { print 11.25 * (i < 16 ? i : 16) }')
      file=$(printf 'melt-%04d.png' $((i + 1)))  # MLT numbers its images from 1
      render 638x361 "pilo-$i.png" "Gradient Geometry=Rectangle; Gradient Size=94.703125; Gradient Rotation=$degrees; Blend Mode=Overlay"
      same "$file" "pilo-$i.png" "frame $i (rotation $degrees)"
    done
    echo "25 keyframed frames equal"
  else
    # Several frames at once on several threads, as an editor previews: the same frames as one at a time.
    melt_frames "alone-%04d.png" real_time=0
    parallel_like_alone 25 alone threads melt_frames "threads-%04d.png" real_time=-4
    echo "25 frames rendered on 4 threads equal"
  fi
  ;;
bad-values)
  # Values the effect cannot take keep the parameter's value: the defaults' frame.
  render 640x360 default.png ""
  while IFS= read -r bad; do
    ffmpeg_frames 640x360 1 "$(params "$bad")" bad.png || fail "ffmpeg failed for '$bad'"
    same bad.png default.png "'$bad'"
  done <<'BAD'
Gradient Geometry=Hexagon; Blend Mode=(-; Interpolation=
Gradient Size=nan; Gradient Rotation=-inf; Form Aspect Ratio=-inf; Form Points=nan
Start Color=nan/0/0; End Color=1/inf/0; Gradient Center=nan/0.5; Gradient End=0.5/-inf
BAD
  # Text where ffmpeg expects a number (and +inf, which ffmpeg takes for an overflow): ffmpeg refuses the
  # filter, nothing crashes.
  for bad in 'Gradient Size=abc' 'Gradient Offset=inf' 'Gradient Center=left' 'Dither (8-bit)=maybe'; do
    status=0
    ffmpeg_frames 640x360 1 "$(params "$bad")" refused.png 2>refused.log || status=$?
    [[ $status -ne 0 && $status -lt 128 ]] || fail "ffmpeg gave status $status for '$bad'"
    grep -q "Invalid value" refused.log || fail "ffmpeg did not name the value for '$bad'"
  done
  echo "bad values kept out"
  ;;
*)
  fail "unknown case $CASE"
  ;;
esac
