#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The README's two commands as a newcomer meets them: a fresh clone of this
# checkout's HEAD, no build tree and no compiler cache, timed phase by phase.
# A benchmark, not a test: it prints figures.
#
#   bench/first_run.sh run [ARGS...]    ./run ARGS under a virtual display:
#                                       seconds to the console's first mapped
#                                       window, split into packages,
#                                       configuring, building and start-up
#   bench/first_run.sh test [ARGS...]   ./test ARGS: wall time per phase
#
# The commands run exactly as the README gives them: the phases of ./run
# are read from bash's trace of its commands, those of ./test from the
# phase lines it prints, each stamped with $EPOCHREALTIME. The clone lives in a folder of mktemp -d, removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
command=${1:-}
[[ "$command" == run || "$command" == test ]] || { echo "usage: bench/first_run.sh run|test [ARGS...]" >&2; exit 2; }
shift

# The virtual display and the window lookup are the benchmark's own needs.
scripts/setup.sh --only bench
work=$(mktemp -d "${TMPDIR:-/tmp}/telvorin-first-run.XXXXXX")
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill -- "-$pid" 2>/dev/null || kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

git clone -q --no-local . "$work/telvorin"
# No compiler cache: a newcomer has none.
export CCACHE_DISABLE=1
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%6.1f s", b - a }'; }

if [[ "$command" == test ]]; then
    # ./test and scripts/setup.sh announce each phase with a line "== PHASE";
    # each line of the output is stamped as it arrives.
    start=$EPOCHREALTIME
    status=0
    (cd "$work/telvorin" && exec ./test "$@") 2>&1 | while IFS= read -r line; do
        printf '%s %s\n' "$EPOCHREALTIME" "$line"
    done >"$work/output" || status=$?
    end=$EPOCHREALTIME
    echo "./test $*: exit status $status, load average before: $load_before, after: $(cut -d' ' -f1-3 /proc/loadavg)"
    previous=$start previous_name=packages
    while read -r at _ name; do
        printf '  %-18s %s\n' "$previous_name" "$(seconds "$previous" "$at")"
        previous=$at previous_name=$name
    done < <(grep -E '^[0-9.]+ == ' "$work/output" | sed -E 's/^([0-9.]+) == ([a-z]+): (.*)/\1 = \2 \3/')
    printf '  %-18s %s\n' "$previous_name" "$(seconds "$previous" "$end")"
    printf '  %-18s %s\n' "total" "$(seconds "$start" "$end")"
    grep -E "tests passed|tests failed" "$work/output" | cut -d' ' -f2- | sed 's/^/  /' || true
    [[ "$status" -eq 0 ]] || tail -n 30 "$work/output"
    exit "$status"
fi

# ./run: a display of its own (Xvfb picks a free number), then the window.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")" QT_QPA_PLATFORM=xcb

start=$EPOCHREALTIME
# bash's own trace of ./run's commands, each stamped, on a descriptor apart.
# (A shell run as root takes no PS4 from its environment: it is set inside.)
(cd "$work/telvorin" &&
    exec setsid bash -c 'PS4="+\${EPOCHREALTIME} " BASH_XTRACEFD=9; set -x; . ./run "$@"' ./run "$@") \
    9>"$work/trace" >"$work/output" 2>&1 &
pids+=($!)
# The console's window, mapped (its caption is the form's, "Telvorin").
shown=
for _ in $(seq 6000); do
    if xwininfo -display "$DISPLAY" -name Telvorin 2>/dev/null | grep -q IsViewable; then
        shown=$EPOCHREALTIME
        break
    fi
    kill -0 "${pids[1]}" 2>/dev/null || break
    sleep 0.05
done
if [[ -z "$shown" ]]; then
    echo "./run $*: no window" >&2
    tail -n 30 "$work/output" >&2
    exit 1
fi
# The stamp of the first traced line holding PATTERN.
stamp() { grep -m1 -E "^\++[0-9.]+ $1" "$work/trace" | sed -E 's/^\++([0-9.]+) .*/\1/'; }
setup=$(stamp "scripts/setup.sh")
configure=$(stamp "cmake --preset run")
build=$(stamp "cmake --build --preset run")
console=$(grep -E "^\++[0-9.]+ (exec|telvorin_virtual_start)" "$work/trace" | head -n 1 | sed -E 's/^\++([0-9.]+) .*/\1/')
steps=$(grep -cE '^\[[0-9]+/[0-9]+\]' "$work/output" || true)
echo "./run $*: window after $(seconds "$start" "$shown"), load average before: $load_before, after: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '  %-12s %s\n' "packages" "$(seconds "$setup" "$configure")" "configuring" "$(seconds "$configure" "$build")" \
    "building" "$(seconds "$build" "$console") ($steps steps)" "start-up" "$(seconds "$console" "$shown")"
