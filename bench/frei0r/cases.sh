# The frei0r cases shared by bench/frei0r/vs_cairogradient.sh and bench/frei0r/instructions.sh: the same
# picture from the plug-in and from frei0r-plugins' cairogradient, in ffmpeg's filter_params syntax. Sourced.

# frei0r_cairogradient_dir: the folder holding cairogradient.so, or a message and exit.
frei0r_cairogradient_dir() {
  local dir
  for dir in /usr/lib/frei0r-1 /usr/lib/x86_64-linux-gnu/frei0r-1 /usr/local/lib/frei0r-1; do
    [[ -f $dir/cairogradient.so ]] && { echo "$dir"; return; }
  done
  echo "cairogradient.so not found: install frei0r-plugins (./scripts/lib.sh lists it)" >&2
  exit 1
}

# frei0r_case NAME WIDTH PLUGIN PARAMS_TOOL: sets PILO_PARAMS and PEER_PARAMS for the case. A full-frame
# horizontal linear gradient from the left edge to the right one, or a centred radial one out to the left and
# right edges (radius half the width), white to black, opaque, normal blend.
frei0r_case() {
  local name="$1" width="$2" plugin="$3" tool="$4" settings
  # The plug-in's Gradient Size: 0..1 spans 1..2000 pixels.
  size_value() { awk -v px="$1" 'BEGIN { printf "%.17g", (px - 1) / 1999 }'; }
  case "$name" in
  linear-*)
    settings=('Gradient Geometry=Linear' 'Gradient Rotation=0.25' "Gradient Size=$(size_value "$width")")
    PEER_PARAMS="gradient_linear|1/1/1|1|0/0/0|1|0|0.5|1|0.5|0|normal"
    ;;
  radial-*)
    settings=('Gradient Geometry=Ellipse' "Gradient Size=$(size_value $((width / 2)))")
    PEER_PARAMS="gradient_radial|1/1/1|1|0/0/0|1|0.5|0.5|1|0.5|0|normal"
    ;;
  *) echo "unknown case $name" >&2; exit 2 ;;
  esac
  PILO_PARAMS=$("$tool" "$plugin" "${settings[@]}" 'Blend Mode=Normal')
}
