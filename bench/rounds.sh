# The comparisons with cairogradient (bench/frei0r/vs_cairogradient.sh, bench/mlt/vs_cairogradient.sh) share
# their options, their rounds in an order that turns from round to round, and their medians and ratio lines.
# Sourced, after the script defines usage().

ROUNDS=3
FRAMES=100
CASES=()
BUILD_ARG=""
VERSUS=""

# Reads the options into ROUNDS, FRAMES, CASES (all four cases when none is named), BUILD_ARG and VERSUS.
parse_round_options() {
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
}

# The frame size of a case: "WIDTH HEIGHT".
case_size() {
  case "$1" in
  linear-1080p | radial-1080p) echo "1920 1080" ;;
  linear-4k | radial-4k) echo "3840 2160" ;;
  *) echo "unknown case $1 (linear|radial)-(1080p|4k)" >&2; exit 2 ;;
  esac
}

median() {
  sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# The rounds of one case: run_round WHICH (none, pilo, peer, or other with --versus), defined by the script,
# prints the wall seconds of one run. Prints each round, then
#   RATIO <label>-<case> <ours ms/frame> <cairogradient ms/frame> <ours/cairogradient>
#   AB <label>-<case> <this build's ms/frame> <the other's> <this/other>      (with --versus)
compare_rounds() {
  local label="$1" name="$2" ours="$3"
  local pilo_ms=() peer_ms=() ratios=() other_ms=() ab=() order=(none pilo peer) round k which p c r o a
  [[ -n $VERSUS ]] && order+=(other)
  for ((round = 0; round < ROUNDS; ++round)); do
    local -A t=()
    for ((k = 0; k < ${#order[@]}; ++k)); do
      which=${order[$(((k + round) % ${#order[@]}))]}
      t[$which]=$(run_round "$which")
    done
    read -r p c r < <(awk -v n="${t[none]}" -v p="${t[pilo]}" -v c="${t[peer]}" -v f="$FRAMES" \
      'BEGIN { r = (c > n) ? (p - n) / (c - n) : 0; printf "%.3f %.3f %.3f\n", 1000 * (p - n) / f, 1000 * (c - n) / f, r }')
    echo "$name round $((round + 1)): no filter ${t[none]} s, pilo_gradient ${t[pilo]} s, cairogradient ${t[peer]} s" \
      "-> $p / $c ms per frame, ratio $r"
    pilo_ms+=("$p") peer_ms+=("$c") ratios+=("$r")
    if [[ -n $VERSUS ]]; then
      read -r o a < <(awk -v n="${t[none]}" -v p="${t[pilo]}" -v o="${t[other]}" -v f="$FRAMES" \
        'BEGIN { r = (o > n) ? (p - n) / (o - n) : 0; printf "%.3f %.3f\n", 1000 * (o - n) / f, r }')
      echo "$name round $((round + 1)): the other build's $ours ${t[other]} s -> $o ms per frame, this/other $a"
      other_ms+=("$o") ab+=("$a")
    fi
    unset t
  done
  echo "RATIO $label-$name $(printf '%s\n' "${pilo_ms[@]}" | median) $(printf '%s\n' "${peer_ms[@]}" | median)" \
    "$(printf '%s\n' "${ratios[@]}" | median)"
  if [[ -n $VERSUS ]]; then
    echo "AB $label-$name $(printf '%s\n' "${pilo_ms[@]}" | median) $(printf '%s\n' "${other_ms[@]}" | median)" \
      "$(printf '%s\n' "${ab[@]}" | median)"
  fi
}
