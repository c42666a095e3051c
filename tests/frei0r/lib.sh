# Sourced by the frei0r tests that run the real programs.

fail() { echo "FAIL: $*" >&2; exit 1; }
# Two images equal to the bit, or a failure naming them and the largest difference.
same() { idiff -fail 0 -warn 0 "$1" "$2" >/dev/null || fail "$3: $1 and $2 differ ($(idiff -fail 0 -warn 0 "$1" "$2" | grep -m1 'Max error'))"; }

# On a busy machine melt 7.12 now and then ends with success, or stalls, before it has written every frame,
# with or without this plug-in (seen with no filter at all); such a run says so and is repeated, up to three
# times. A frame melt did write is never second-guessed here.
#   melt_until_written FRAMES OUT_PATTERN MELT_ARGUMENT...   (OUT_PATTERN as given to the consumer: x-%04d.png)
melt_until_written() {
  local frames="$1" pattern="$2" attempt written status
  shift 2
  local glob="${pattern%%\%*}*${pattern##*d}"
  for attempt in 1 2 3; do
    rm -f $glob
    status=0
    timeout 300 melt "$@" </dev/null >/dev/null 2>melt.log || status=$?
    if ((status != 0 && status != 124)); then
      cat melt.log >&2
      fail "melt failed (exit $status)"
    fi
    written=$({ compgen -G "$glob" || true; } | wc -l)
    ((status == 0 && written == frames)) && return 0
    echo "melt $( ((status == 124)) && echo stalled || echo ended) after $written of $frames frames" \
      "(run $attempt of 3)" >&2
  done
  fail "melt did not write the $frames frames of $pattern in three runs"
}

# Frames rendered several at a time against the same frames rendered one at a time, ALONE-0001.png... and
# THREADS-0001.png... . MLT 7.12's own parallel rendering tears a frame now and then on a busy machine (rows
# left transparent), with MLT's own filters too and never with real_time=0; a parallel run with a frame
# unlike the frame rendered alone says which and is repeated, up to three times.
#   parallel_like_alone FRAMES ALONE THREADS COMMAND...   (COMMAND writes the THREADS frames)
parallel_like_alone() {
  local frames="$1" alone="$2" threads="$3" attempt differ i
  shift 3
  for attempt in 1 2 3; do
    "$@"
    differ=""
    for i in $(seq -f '%04g' 1 "$frames"); do
      idiff -fail 0 -warn 0 "$alone-$i.png" "$threads-$i.png" >/dev/null || { differ=$i; break; }
    done
    [[ -z $differ ]] && return 0
    ((attempt < 3)) || same "$alone-$differ.png" "$threads-$differ.png" "frame $differ in three parallel runs"
    echo "frame $differ of the parallel run differs (run $attempt of 3)" >&2
  done
}
