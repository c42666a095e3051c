# Sourced by the frei0r tests that run the real programs.

fail() { echo "FAIL: $*" >&2; exit 1; }
# Two images equal to the bit, or a failure naming them and the largest difference.
same() { idiff -fail 0 -warn 0 "$1" "$2" >/dev/null || fail "$3: $1 and $2 differ ($(idiff -fail 0 -warn 0 "$1" "$2" | grep -m1 'Max error'))"; }

# The time the melt runs of one test may take in all: most of its CTest timeout (PILO_TEST_TIMEOUT, in
# seconds), the rest left for the comparisons after them.
melt_deadline=$((SECONDS + ${PILO_TEST_TIMEOUT:-300} * 85 / 100))

# On a busy machine melt 7.12 now and then ends with success, or stalls, before it has written every frame,
# with or without this plug-in (seen with no filter at all). Those two failures of MLT's own, and only those,
# are repeated, up to three runs: a run that writes no frame for a minute is stopped as stalled, and no run
# goes past the test's deadline. A frame melt did write is never second-guessed here.
#   melt_until_written FRAMES OUT_PATTERN MELT_ARGUMENT...   (OUT_PATTERN as given to the consumer: x-%04d.png)
melt_until_written() {
  local frames="$1" pattern="$2" attempt written status pid seen since
  shift 2
  local glob="${pattern%%\%*}*${pattern##*d}"
  for attempt in 1 2 3; do
    rm -f $glob
    melt "$@" </dev/null >/dev/null 2>melt.log &
    pid=$!
    status="" seen=-1 since=$SECONDS
    while kill -0 "$pid" 2>/dev/null; do
      written=$({ compgen -G "$glob" || true; } | wc -l)
      ((written != seen)) && seen=$written since=$SECONDS
      if ((SECONDS - since >= 60 || SECONDS >= melt_deadline)); then
        kill "$pid" 2>/dev/null || true
        sleep 2
        kill -KILL "$pid" 2>/dev/null || true
        status=stalled
        break
      fi
      sleep 0.5
    done
    if [[ -z $status ]]; then
      status=0
      wait "$pid" || status=$?
    else
      wait "$pid" 2>/dev/null || true
    fi
    if [[ $status != stalled && $status != 0 ]]; then
      cat melt.log >&2
      fail "melt failed (exit $status)"
    fi
    written=$({ compgen -G "$glob" || true; } | wc -l)
    [[ $status == 0 ]] && ((written == frames)) && return 0
    ((SECONDS < melt_deadline)) || fail "melt did not write the $frames frames of $pattern before the test's deadline"
    echo "melt $([[ $status == stalled ]] && echo stalled || echo ended) after $written of $frames frames" \
      "(run $attempt of 3)" >&2
  done
  fail "melt did not write the $frames frames of $pattern in three runs"
}

# Frames rendered several at a time against the same frames rendered one at a time, ALONE-0001.png... and
# THREADS-0001.png... . Every frame must equal its counterpart: a race shows only now and then, so a frame
# that differs fails the test, naming it. The one exception is MLT's own: melt 7.12 rendering frames at once
# now and then writes one of the first frames blank, wholly or in part, with no filter at all (transparent
# black over an opaque clip). The frames here are rendered over an opaque clip, which every filter under test
# keeps opaque, so a differing frame with a transparent pixel is that failure: the run is made again, at most
# three runs in all.
#   parallel_like_alone FRAMES ALONE THREADS COMMAND...   (COMMAND writes the THREADS frames)
parallel_like_alone() {
  local frames="$1" alone="$2" threads="$3" i attempt blank
  shift 3
  for attempt in 1 2 3; do
    rm -f "$threads"-*.png
    "$@"
    blank=""
    for i in $(seq -f '%04g' 1 "$frames"); do
      idiff -fail 0 -warn 0 "$alone-$i.png" "$threads-$i.png" >/dev/null && continue
      if oiiotool "$threads-$i.png" --printstats 2>/dev/null | grep -qE 'Stats Min: [0-9]+ [0-9]+ [0-9]+ 0 '; then
        blank="$i"
        break
      fi
      same "$alone-$i.png" "$threads-$i.png" "frame $i rendered in parallel"
    done
    [[ -z $blank ]] && return 0
    echo "melt wrote frame $blank blank in places (MLT's own; run $attempt of 3)" >&2
  done
  fail "melt wrote a frame blank in places in three runs"
}
