#!/usr/bin/env bash
# Kdenlive's description of the frei0r plug-in, held to the plug-in, and the values Kdenlive writes from it
# rendered by melt against pilo-render.
#   kdenlive_effect.sh CASE   with PILO_FREI0R_DIR, PILO_RENDER, PILO_FILTER_PARAMS, PILO_KDENLIVE_XML set
# CASE: description | melt-defaults | melt-natural
# Kdenlive 22.12 shows a number as MLT's value × factor (an `offset` changes nothing it shows) and writes it as
# a keyframe at 0, a value set by hand with six significant digits; `default` is MLT's value, `min` and `max`
# are shown values. A list shows paramlistdisplay's
# entries, when it has them, for paramlist's values.
set -euo pipefail
CASE="$1"
XML="$PILO_KDENLIVE_XML"
export FREI0R_PATH="$PILO_FREI0R_DIR"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

source "$HERE/lib.sh"
xpath() { xmllint --xpath "$1" "$XML"; }
count=$(xpath 'count(/effect/parameter)')
attr() { xpath "string(/effect/parameter[$1]/@$2)"; }  # INDEX ATTRIBUTE
index_of() {  # the parameter's index in the description, by name
  local i
  for ((i = 1; i <= count; i++)); do [[ $(attr "$i" name) == "$1" ]] && { echo "$i"; return; }; done
  fail "the description has no '$1'"
}
# True when two numbers agree to 1e-12 of their size.
near() { awk -v a="$1" -v b="$2" 'BEGIN { d = a - b; if (d < 0) d = -d; m = b < 0 ? -b : b; exit !(d <= 1e-12 * (m > 1 ? m : 1)) }'; }
hex_color() {  # r/g/b in 0..1 -> 0xrrggbbff
  awk -F/ '{ printf "0x%02x%02x%02xff\n", int($1 * 255 + 0.5), int($2 * 255 + 0.5), int($3 * 255 + 0.5) }' <<<"$1"
}
# The value Kdenlive writes to MLT for a value it shows as SHOWN.
mlt_value() {  # INDEX SHOWN
  local i="$1" shown="$2" k
  case "$(attr "$i" type)" in
  animated) awk -v n="$shown" -v f="$(attr "$i" factor)" 'BEGIN { printf "00:00:00.000=%.6g\n", n / f }' ;;
  bool) [[ $shown == on ]] && echo 1 || echo 0 ;;
  color) printf '0x%sff\n' "$(tr 'A-F' 'a-f' <<<"${shown#\#}")" ;;
  list)
    if [[ -n $(xpath "string(/effect/parameter[$i]/paramlistdisplay)") ]]; then
      IFS=',' read -ra display <<<"$(xpath "string(/effect/parameter[$i]/paramlistdisplay)")"
      IFS=';' read -ra values <<<"$(attr "$i" paramlist)"
      for k in "${!display[@]}"; do [[ ${display[$k]} == "$shown" ]] && { echo "${values[$k]}"; return; }; done
      fail "$(attr "$i" name) shows no '$shown'"
    fi
    echo "$shown"
    ;;
  esac
}
# What Kdenlive writes for a parameter's default.
mlt_default() {  # INDEX
  local value
  value=$(attr "$1" default)
  [[ $(attr "$1" type) == animated ]] && value="00:00:00.000=$value"
  echo "$value"
}
melt_frames() {  # FRAMES OUT_PATTERN PROPERTY...
  local frames="$1" out="$2"
  shift 2
  printf '%s\n' description=test frame_rate_num=25 frame_rate_den=1 width=320 height=180 progressive=1 \
    sample_aspect_num=1 sample_aspect_den=1 display_aspect_num=16 display_aspect_den=9 colorspace=709 >profile
  melt_until_written "$frames" "$out" -silent -profile profile color:#336699 out=$((frames - 1)) \
    -filter frei0r.pilo_gradient "$@" -consumer "avformat:$out" vcodec=png pix_fmt=rgba real_time=0
}

case "$CASE" in
description)
  xmllint --noout "$XML"
  [[ $(xpath 'string(/effect/@tag)') == frei0r.pilo_gradient && $(xpath 'string(/effect/@id)') == frei0r.pilo_gradient ]] ||
    fail "tag and id are not frei0r.pilo_gradient"
  [[ $(xpath 'string(/effect/name)') == "Pilo Gradient" ]] || fail "the effect is not named Pilo Gradient"
  [[ $(xpath 'count(//@offset)') == 0 ]] || fail "an offset, which Kdenlive 22.12 does not show"
  # The plug-in's parameters in order, positions left out (MLT does not pass them): name, type, explanation,
  # default.
  "$PILO_FILTER_PARAMS" "$PILO_FREI0R_DIR/pilo_gradient.so" --markdown |
    awk -F' [|] ' '$2 != "position" { sub(/^[|] /, "", $1); gsub(/`/, "", $4); sub(/ [|]$/, "", $4); print $1 "\t" $2 "\t" $3 "\t" $4 }' >plugin.tsv
  [[ $(wc -l <plugin.tsv) -eq $count ]] || fail "the description has $count parameters, the plug-in $(wc -l <plugin.tsv) besides positions"
  i=0
  while IFS=$'\t' read -r name type explanation dephault; do
    i=$((i + 1))
    [[ $(attr $i name) == "$name" ]] || fail "parameter $i is '$(attr $i name)', the plug-in's '$name'"
    [[ $(xpath "string(/effect/parameter[$i]/name)") == "$name" ]] || fail "$name: shown under another name"
    kind=$(attr $i type)
    value=$(attr $i default)
    case "$type" in
    string)
      [[ $kind == list ]] || fail "$name: $kind, not a list"
      choices=${explanation#one of: }
      choices=${choices%; default *}
      [[ $(attr $i paramlist | sed 's/;/, /g') == "$choices" ]] || fail "$name: choices '$(attr $i paramlist)', the plug-in's '$choices'"
      [[ $value == "$dephault" ]] || fail "$name: default '$value', the plug-in's '$dephault'"
      ;;
    bool)
      [[ $kind == bool && $value == $([[ $dephault == y ]] && echo 1 || echo 0) ]] || fail "$name: $kind with default $value"
      ;;
    color)
      [[ $kind == color && $value == $(hex_color "$dephault") ]] || fail "$name: $kind with default $value, the plug-in's $dephault"
      ;;
    double)
      # "0..1 = A..B (valid C..D)" for sliders, "0..1 = 0..360" for degrees; "default N" in the same units.
      read -r a b c d < <(sed -E 's/.*0\.\.1 = (-?[0-9.]+)\.\.(-?[0-9.]+)( %)?( \(valid (-?[0-9.]+)\.\.(-?[0-9.]+)\))?.*/\1 \2 \5 \6/' <<<"$explanation")
      natural=$(sed -E 's/.*; default (-?[0-9.]+).*/\1/' <<<"$explanation")
      [[ -n $c || $explanation == degrees:* ]] || fail "$name: no valid range in '$explanation'"
      span=$(awk -v a="$a" -v b="$b" 'BEGIN { print b - a }')
      if near "$a" 0; then
        # Natural values through the factor.
        [[ $kind == animated ]] || fail "$name: $kind, not a number"
        near "$value" "$dephault" || fail "$name: default $value, the plug-in's $dephault"
        near "$(attr $i factor)" "$span" || fail "$name: shown as value x $(attr $i factor), the plug-in maps 0..1 to $a..$b"
        near "$(awk -v v="$value" -v f="$(attr $i factor)" 'BEGIN { printf "%.17g", v * f }')" "$natural" ||
          fail "$name: default shows as $value x $(attr $i factor), the plug-in's default is $natural"
        [[ -z $c ]] || { near "$(attr $i min)" "$c" && near "$(attr $i max)" "$d"; } ||
          fail "$name: range $(attr $i min)..$(attr $i max), the plug-in's $c..$d"
        [[ $explanation != *"whole numbers"* || $(attr $i decimals) == 0 ]] || fail "$name: not shown in whole numbers"
      elif [[ $explanation == *"whole numbers"* ]]; then
        # Each whole number of the valid range, shown for its frei0r value.
        [[ $kind == list ]] || fail "$name: $kind, not a list of whole numbers"
        IFS=',' read -ra display <<<"$(xpath "string(/effect/parameter[$i]/paramlistdisplay)")"
        IFS=';' read -ra values <<<"$(attr $i paramlist)"
        [[ ${display[*]} == "$(seq -s ' ' "$c" "$d")" ]] || fail "$name: shows ${display[*]}, the plug-in takes $c..$d"
        [[ ${#values[@]} -eq ${#display[@]} ]] || fail "$name: ${#values[@]} values for ${#display[@]} entries"
        # Kdenlive keeps six significant digits of a list's numbers: the effect rounds them to the whole number.
        for k in "${!values[@]}"; do
          [[ ${values[$k]} == "$(printf '%.6g' "${values[$k]}")" ]] || fail "$name: ${values[$k]} has more than six digits"
          awk -v v="${values[$k]}" -v a="$a" -v s="$span" -v n="${display[$k]}" 'BEGIN { d = a + v * s - n; exit !(d < 1e-3 && d > -1e-3) }' ||
            fail "$name: ${values[$k]} is not ${display[$k]}"
          [[ ${values[$k]} == "$value" ]] && shown=${display[$k]}
        done
        [[ ${shown:-} == "$natural" ]] || fail "$name: default $value shows as '${shown:-}', the plug-in's default is $natural"
      else
        # The frei0r value, and how it maps told in the comment.
        [[ $kind == animated && $(attr $i factor) == 1 ]] || fail "$name: $kind with factor $(attr $i factor), not the frei0r value"
        near "$value" "$dephault" || fail "$name: default $value, the plug-in's $dephault"
        near "$(attr $i min)" "$(awk -v c="$c" -v a="$a" -v s="$span" 'BEGIN { printf "%.17g", (c - a) / s }')" &&
          near "$(attr $i max)" "$(awk -v d="$d" -v a="$a" -v s="$span" 'BEGIN { printf "%.17g", (d - a) / s }')" ||
          fail "$name: range $(attr $i min)..$(attr $i max), the plug-in's $c..$d in frei0r's units"
        [[ $(xpath "string(/effect/parameter[$i]/comment)") == *"$explanation"* ]] || fail "$name: the comment does not tell the units"
      fi
      ;;
    *) fail "$name: frei0r type $type" ;;
    esac
  done <plugin.tsv
  echo "$count parameters agree with the plug-in"
  ;;
melt-defaults)
  # Every control at the default Kdenlive starts it at, written as Kdenlive writes it.
  props=()
  for ((i = 1; i <= count; i++)); do props+=("$(attr $i name)=$(mlt_default $i)"); done
  melt_frames 1 "melt-%04d.png" "${props[@]}"
  "$PILO_RENDER" --fill '#336699' -W 320 -H 180 -o pilo.png
  same melt-0001.png pilo.png "defaults"
  echo "melt with the description's defaults equals pilo-render's defaults"
  ;;
melt-natural)
  # Values as a user sets them in Kdenlive | the same settings in the effect's units: what Kdenlive writes to
  # MLT for the first renders as pilo-render renders the second, over three frames so that the speed moves the
  # gradient. One row a geometry, so that each control shows.
  rows=0
  while IFS='|' read -r shown natural; do
    [[ -z $shown ]] && continue
    props=() sets=()
    IFS=';' read -ra items <<<"$shown"
    for item in "${items[@]}"; do
      item="$(sed 's/^ *//; s/ *$//' <<<"$item")"
      props+=("${item%%=*}=$(mlt_value "$(index_of "${item%%=*}")" "${item#*=}")")
    done
    IFS=';' read -ra items <<<"$natural"
    for item in "${items[@]}"; do sets+=(--set "$(sed 's/^ *//; s/ *$//' <<<"$item")"); done
    melt_frames 3 "melt-%04d.png" "${props[@]}"
    "$PILO_RENDER" --fill '#336699' -W 320 -H 180 -o "pilo-%04d.png" --frames 0-2 --fps 25 "${sets[@]}" 2>render.log ||
      { cat render.log >&2; fail "pilo-render failed for '$natural'"; }
    ! grep -q warning render.log || { cat render.log >&2; fail "a control does not show in '$natural'"; }
    for i in 0 1 2; do same "$(printf 'melt-%04d.png' $((i + 1)))" "$(printf 'pilo-%04d.png' $i)" "'$shown' frame $i"; done
    idiff -fail 0 -warn 0 melt-0001.png melt-0002.png >/dev/null && fail "the gradient did not move in '$shown'"
    rows=$((rows + 1))
  done <<'ROWS'
Gradient Geometry=Polygon; Gradient Rotation=45; Gradient Size=0.03125; Form Points=7; Gradient Speed=0.875; Repeat Mode=Mirror; Start Color=#FF8000; Start Opacity=80; End Color=#0000FF; End Opacity=60; Falloff=Smooth In; Interpolation=Oklab; Blend Mode=Overlay; Opacity=90; Dither (8-bit)=on; Dither Seed=42 | Gradient Geometry=Polygon; Gradient Rotation=45; Gradient Size=63.46875; Form Points=7; Gradient Speed=1.5; Repeat Mode=Mirror; Start Color=#FF8000; Start Opacity=80; End Color=#0000FF; End Opacity=60; Falloff=Smooth In; Interpolation=Oklab; Blend Mode=Overlay; Opacity=90; Dither (8-bit)=on; Dither Seed=42
Gradient Geometry=Ellipse; Form Aspect Ratio=0.75; Gradient Size=0.0390625; Gradient Rotation=-45; Gradient Speed=0.3125; Repeat Mode=Cycle | Gradient Geometry=Ellipse; Form Aspect Ratio=151.25; Gradient Size=79.0859375; Gradient Rotation=-45; Gradient Speed=-0.75; Repeat Mode=Cycle
Gradient Geometry=Angular; Form Divisions=0.03125; Form Direction=Counter-clockwise; Gradient Offset=0.375; Gradient Speed=0.5625; Repeat Mode=Mirror | Gradient Geometry=Angular; Form Divisions=2.96875; Form Direction=Counter-clockwise; Gradient Offset=-0.5; Gradient Speed=0.25; Repeat Mode=Mirror
ROWS
  echo "$rows settings: melt with the values Kdenlive writes equals pilo-render with the values shown"
  ;;
*)
  fail "unknown case $CASE"
  ;;
esac
