#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Start-up time and idle memory of the console's window against a bare Qt
# dialog holding as many plain widgets (bench/bare_dialog.cpp). A benchmark,
# not a test: it prints figures and the ratios to the target of 1.3.
#
#   bench/window_startup.sh [RUNS]        (default 11 runs of each program)
#
# Both programs run unchanged, without options, under an Xvfb server of their
# own (started here, black root background). startup_probe (bench/) starts a
# program, watches the X server for its window to be mapped and polls the
# window's pixels for the program's first drawing: "shown" is the time from
# exec to that first drawing on screen. After one second of idling it reads
# VmRSS from /proc. The figures are the medians over the runs, which
# alternate between the two programs after one warm-up run of each.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-11}
build=build/default

scripts/setup.sh --only bench
cmake --preset default >/dev/null
cmake --build --preset default --target telvorin bare_dialog startup_probe >/dev/null

# Working files in a folder of its own; Xvfb picks a free display number
# itself (-displayfd) and writes it there.
work=$(mktemp -d "${TMPDIR:-/tmp}/telvorin-window-bench.XXXXXX")
xvfb=
trap 'if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi; rm -rf "$work"' EXIT
Xvfb -displayfd 3 -screen 0 1280x1024x24 -br -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
display=":$(head -n 1 "$work/display")"
export DISPLAY=$display
export QT_QPA_PLATFORM=xcb

probe() { "$build/bench/startup_probe" 1 "$1" 2>/dev/null; }
field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p"; }
median() { sort -n | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }

console="$build/bin/telvorin"
bare="$build/bench/bare_dialog"
probe "$console" >/dev/null
probe "$bare" >/dev/null
: >"$work/console.txt"
: >"$work/bare.txt"
for _ in $(seq "$runs"); do
    probe "$console" >>"$work/console.txt"
    probe "$bare" >>"$work/bare.txt"
done

c_shown=$(field shown_ms <"$work/console.txt" | median)
b_shown=$(field shown_ms <"$work/bare.txt" | median)
c_map=$(field map_ms <"$work/console.txt" | median)
b_map=$(field map_ms <"$work/bare.txt" | median)
c_rss=$(field rss_kb <"$work/console.txt" | median)
b_rss=$(field rss_kb <"$work/bare.txt" | median)

awk -v runs="$runs" -v display="$display" -v cm="$c_map" -v bm="$b_map" -v cs="$c_shown" -v bs="$b_shown" \
    -v cr="$c_rss" -v br="$b_rss" 'BEGIN {
    printf "Window start-up and idle memory, median of %d runs each (Xvfb %s)\n", runs, display
    printf "%-28s %12s %12s %8s\n", "", "telvorin", "bare dialog", "ratio"
    printf "%-28s %12.1f %12.1f %8.2f\n", "window mapped (ms)", cm, bm, cm / bm
    printf "%-28s %12.1f %12.1f %8.2f\n", "first drawing shown (ms)", cs, bs, cs / bs
    printf "%-28s %12.1f %12.1f %8.2f\n", "resident at idle (MB)", cr / 1024, br / 1024, cr / br
    print "target: each ratio within 1.30"
}'
