#!/usr/bin/env bash
# The frei0r plug-in in the real programs, against pilo-render with the same settings, pixel for pixel.
#   real_programs.sh CASE   with PILO_FREI0R_DIR, PILO_RENDER, PILO_FILTER_PARAMS set (CTest sets them)
# CASE: stills | sequence | melt-keyframes | melt-threads | bad-values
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
    # MLT 7.12's own parallel rendering tears a frame now and then on a busy machine (rows left transparent),
    # with MLT's own filters too and never with real_time=0; a parallel run with a frame unlike the frame
    # rendered alone says which and is repeated, up to three times.
    melt_frames "alone-%04d.png" real_time=0
    for attempt in 1 2 3; do
      melt_frames "threads-%04d.png" real_time=-4
      differ=""
      for i in $(seq -f '%04g' 1 25); do
        idiff -fail 0 -warn 0 "alone-$i.png" "threads-$i.png" >/dev/null || { differ=$i; break; }
      done
      [[ -z $differ ]] && break
      ((attempt < 3)) || same "alone-$differ.png" "threads-$differ.png" "frame $differ in three parallel runs"
      echo "frame $differ of the parallel run differs (run $attempt of 3)" >&2
    done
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
