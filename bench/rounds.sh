# The comparisons with cairogradient (bench/frei0r/vs_cairogradient.sh, bench/mlt/vs_cairogradient.sh) share
# their options, their rounds in an order that turns from round to round, their timing and their lines.
# Sourced, after the script defines usage().

ROUNDS=5
FRAMES=100
CASES=()
SOURCES=()
BUILD_ARG=""
VERSUS=""

# Reads the options into ROUNDS, FRAMES, CASES (all four when none is named), SOURCES (footage, then solid,
# when none is named), BUILD_ARG and VERSUS.
parse_round_options() {
  while (($#)); do
    case "$1" in
    --rounds) ROUNDS="${2:?--rounds needs a number}"; shift 2 ;;
    --frames) FRAMES="${2:?--frames needs a number}"; shift 2 ;;
    --case) CASES+=("${2:?--case needs a name}"); shift 2 ;;
    --source) SOURCES+=("${2:?--source needs footage or solid}"); shift 2 ;;
    --versus) VERSUS="${2:?--versus needs a build folder}"; shift 2 ;;
    -h | --help) usage; exit 0 ;;
    -*) echo "unknown option $1 (see --help)" >&2; exit 2 ;;
    *) BUILD_ARG="$1"; shift ;;
    esac
  done
  [[ $ROUNDS =~ ^[1-9][0-9]*$ ]] || { echo "--rounds takes a whole number above 0, not '$ROUNDS'" >&2; exit 2; }
  [[ $FRAMES =~ ^[1-9][0-9]*$ ]] || { echo "--frames takes a whole number above 0, not '$FRAMES'" >&2; exit 2; }
  ((${#CASES[@]})) || CASES=(linear-1080p radial-1080p linear-4k radial-4k)
  ((${#SOURCES[@]})) || SOURCES=(footage solid)
  local name
  for name in "${CASES[@]}"; do case_size "$name" >/dev/null; done
  for name in "${SOURCES[@]}"; do
    [[ $name == footage || $name == solid ]] || { echo "--source takes footage or solid, not '$name'" >&2; exit 2; }
  done
}

# The frame size of a case: "WIDTH HEIGHT".
case_size() {
  case "$1" in
  linear-1080p | radial-1080p) echo "1920 1080" ;;
  linear-4k | radial-4k) echo "3840 2160" ;;
  *) echo "unknown case $1 (linear|radial)-(1080p|4k)" >&2; exit 2 ;;
  esac
}

# timed LOG COMMAND...: runs COMMAND, its output into LOG, and prints "WALL CPU" in seconds, CPU being the
# user and system time of the command and of every process it waited for (all its threads, on every core).
# Returns the command's status.
timed() {
  local log="$1" TIMEFORMAT='%3R %3U %3S' status=0 wall user sys
  shift
  { time "$@" </dev/null >"$log" 2>&1; } 2>"$log.time" || status=$?
  ((status == 0)) || return "$status"
  read -r wall user sys <"$log.time"
  awk -v w="$wall" -v u="$user" -v s="$sys" 'BEGIN { printf "%.3f %.3f\n", w, u + s }'
}

# ms per frame of a filter: its least seconds less the least seconds without a filter.
per_frame() {
  awk -v t="$1" -v n="$2" -v f="$FRAMES" 'BEGIN { printf "%.3f", 1000 * (t - n) / f }'
}

# below A B: A is below B, or B is empty.
below() {
  [[ -z $2 ]] || awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'
}

ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.3f", a / b; else printf "nan" }'
}

# The rounds of one case: run_round WHICH (none, pilo, peer, or other with --versus), defined by the script,
# prints "WALL CPU" seconds of one run. Each run's least wall time and least CPU time over the rounds, less
# those of the run without a filter, are its filter's times. Prints each round, then
#   RATIO <label>-<source>-<case> wall <ours> <cairogradient> <ours/cairogradient> cpu <ours> <cairogradient> <ratio>
#   AB <label>-<source>-<case> wall <this build> <the other> <this/other> cpu <this build> <the other> <ratio>
# in ms per frame (CPU: core-milliseconds, all threads summed).
compare_rounds() {
  local label="$1" name="$2" ours="$3"
  local order=(none pilo peer) round k which wall cpu
  local -A least_wall=() least_cpu=() t=()
  [[ -n $VERSUS ]] && order+=(other)
  for ((round = 0; round < ROUNDS; ++round)); do
    for ((k = 0; k < ${#order[@]}; ++k)); do
      which=${order[$(((k + round) % ${#order[@]}))]}
      read -r wall cpu < <(run_round "$which")
      [[ -n $wall && -n $cpu ]] || { echo "a $which run gave no time" >&2; exit 1; }
      t[$which]="$wall s wall $cpu s CPU"
      below "$wall" "${least_wall[$which]:-}" && least_wall[$which]=$wall
      below "$cpu" "${least_cpu[$which]:-}" && least_cpu[$which]=$cpu
    done
    echo "$label-$name round $((round + 1)): no filter ${t[none]}; $ours ${t[pilo]}; cairogradient" \
      "${t[peer]}${t[other]:+; the other build ${t[other]}}"
  done
  local pw pc cw cc ow oc
  pw=$(per_frame "${least_wall[pilo]}" "${least_wall[none]}")
  pc=$(per_frame "${least_cpu[pilo]}" "${least_cpu[none]}")
  cw=$(per_frame "${least_wall[peer]}" "${least_wall[none]}")
  cc=$(per_frame "${least_cpu[peer]}" "${least_cpu[none]}")
  echo "RATIO $label-$name wall $pw $cw $(ratio "$pw" "$cw") cpu $pc $cc $(ratio "$pc" "$cc")"
  if [[ -n $VERSUS ]]; then
    ow=$(per_frame "${least_wall[other]}" "${least_wall[none]}")
    oc=$(per_frame "${least_cpu[other]}" "${least_cpu[none]}")
    echo "AB $label-$name wall $pw $ow $(ratio "$pw" "$ow") cpu $pc $oc $(ratio "$pc" "$oc")"
  fi
}
