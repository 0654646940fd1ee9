#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# The wiring of vreader/virtual_reader.sh, as ./run and the launcher use it:
# the virtual card shows through the reader library (select_probe selects it
# through libbriskolt.so.1 as the console does), and when the calling shell
# ends, the virtual reader (and a pcscd the wiring started) are gone and so is
# its temporary folder.
#
#   virtual_wiring_test.sh nfc  HELPER VREADER PROBE LIBDIR
#   virtual_wiring_test.sh pcsc HELPER VREADER PROBE LIBDIR
#
# The PC/SC case runs in mount and network namespaces of its own (root): a
# private /run/pcscd and loopback, so that pcscd, vpcd's configured port and
# the system's own pcscd are all left alone while the wiring starts its own
# private pcscd, and then (TELVORIN_VIRTUAL_PCSCD=system) pcscd from the
# system's configuration.
set -u
case=$1
helper=$2
vreader=$3
probe=$4
libdir=$5

failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=1
}

# Runs a session in a subshell: wiring, then probe; prints the probe's line,
# then "state DIR PIDS" so the caller can check that all of it went away.
session() {  # READER CARD
    (
        . "$helper"
        telvorin_virtual_start "$1" "$vreader" "$2" || exit 1
        LD_LIBRARY_PATH=$libdir "$probe"
        echo "reader ${BRISKOLT_PCSC_READER:-}"
        echo "listening $(ss -ltnH 2>/dev/null | awk '{ print $4 }' | tr '\n' ' ')"
        echo "state $telvorin_virtual_dir $telvorin_virtual_pids"
    )
}

expect_gone() {  # the "state" line of a session
    set -- $1
    [ ! -e "$2" ] || fail "the temporary folder $2 is left behind"
    shift 2
    for pid in "$@"; do
        ! kill -0 "$pid" 2>/dev/null || fail "process $pid ($(tr '\0' ' ' </proc/"$pid"/cmdline)) still runs"
    done
}

check_session() {  # OUTPUT EXPECTED-PROBE-LINE EXPECTED-READER-PATTERN
    echo "$1"
    echo "$1" | grep -qx "$2" || fail "expected '$2' from the probe"
    echo "$1" | grep -Eqx "reader $3" || fail "expected the reader to match '$3'"
    expect_gone "$(echo "$1" | grep '^state ')"
}

case $case in
session)  # one session, as whoever runs this: READER CARD after the usual arguments
    session "$6" "$7"
    exit
    ;;

nfc)
    out=$(session nfc classic4k 2>&1)
    check_session "$out" "uid 4B 62 8D A3 sak 18" ""

    # A kill of the calling shell alone (not its process group) reaches the
    # console it runs, and the virtual reader stops too.
    state=$(mktemp "${TMPDIR:-/tmp}/telvorin-wiring-state.XXXXXX")
    (
        . "$helper"
        telvorin_virtual_start nfc "$vreader" dual || exit 1
        echo "$telvorin_virtual_dir $telvorin_virtual_pids" >"$state"
        # The console notes the signal it gets; a shell that waited for it in
        # the foreground would pass none on.
        telvorin_virtual_run sh -c 'echo "$$" >>"$1"; trap "kill \$!; echo term >>\"$1\"; exit 143" TERM
            sleep 30 & wait $!' _ "$state"
    ) &
    shell=$!
    tries=0
    until [ "$(wc -l <"$state")" -ge 2 ] || [ "$tries" -ge 100 ]; do
        tries=$((tries + 1))
        sleep 0.05
    done
    console=$(sed -n 2p "$state")
    [ -n "$console" ] || fail "the console did not start"
    kill -TERM "$shell"
    status=0
    wait "$shell" || status=$?
    [ "$status" = 143 ] || fail "the shell ended with status $status after SIGTERM, not 143"
    [ "$(sed -n 3p "$state")" = term ] || fail "the console did not get the SIGTERM"
    expect_gone "state $(sed -n 1p "$state") $console"
    rm -f "$state"
    ;;

pcsc)
    command -v unshare >/dev/null || { fail "unshare is missing (util-linux)"; exit 1; }
    unshare --mount --net --propagation private sh "$0" pcsc-inside "$helper" "$vreader" "$probe" "$libdir" ||
        fail "cannot run in private namespaces (needs root): exit status $?"
    ;;

pcsc-inside)
    private=$(mktemp -d "${TMPDIR:-/tmp}/telvorin-wiring.XXXXXX")
    trap 'umount /run/pcscd 2>/dev/null; rm -rf "$private"' EXIT
    mkdir -p /run/pcscd && mount --bind "$private" /run/pcscd || { fail "cannot mount a private /run/pcscd"; exit 1; }
    ip link set lo up || { fail "cannot bring the private loopback up"; exit 1; }

    # A private pcscd, for root and for anybody else: the card shows, and
    # while it does nothing listens on this namespace's network.
    for who in root nobody; do
        if [ "$who" = root ]; then
            out=$(session pcsc classic1k 2>&1)
        else
            out=$(setpriv --reuid=65534 --regid=65534 --clear-groups \
                sh "$0" session "$helper" "$vreader" "$probe" "$libdir" pcsc classic1k 2>&1)
        fi
        check_session "$out" "uid 3A 51 7C 92 sak 08" "Telvorin Virtual PCD 00 00"
        echo "$out" | grep -qx "listening " || fail "$who: something listens beside the private pcscd"
        echo "$out" | grep -q "^telvorin: started a private pcscd (PID [0-9]*)" || fail "$who: no word of the private pcscd"
    done

    export TELVORIN_VIRTUAL_PCSCD=system
    # pcscd is not running: as root the wiring starts it, and says so.
    out=$(session pcsc classic1k 2>&1)
    check_session "$out" "uid 3A 51 7C 92 sak 08" ".* 00 00"
    echo "$out" | grep -q "^telvorin: started pcscd (PID [0-9]*)" || fail "no word that pcscd was started"
    echo "$out" | grep -q "^telvorin: no private pcscd (TELVORIN_VIRTUAL_PCSCD=system); using the system pcscd's" ||
        fail "no word that the system's vpcd entry is used"

    # A second session beside a running one takes vpcd's second slot, on the
    # same pcscd, which the first one stops when it ends.
    out=$(
        (
            . "$helper"
            telvorin_virtual_start pcsc "$vreader" dual || exit 1
            echo "first $BRISKOLT_PCSC_READER"
            session pcsc ultralight 2>&1
            LD_LIBRARY_PATH=$libdir "$probe"
            echo "state $telvorin_virtual_dir $telvorin_virtual_pids"
        ) 2>&1
    )
    echo "$out"
    echo "$out" | grep -Eqx "first .* 00 00" || fail "the first session is not on slot 0"
    echo "$out" | grep -Eqx "reader .* 00 01" || fail "the second session is not on slot 1"
    echo "$out" | grep -qx "uid 04 2F 6A 81 C5 3D 90 sak 00" || fail "the second session's card did not show"
    echo "$out" | grep -qx "uid 5C 73 9E B4 sak 28" || fail "the first session's card did not stay"
    [ "$(echo "$out" | grep -c '^telvorin: started pcscd')" = 1 ] || fail "pcscd was not started exactly once"
    for state in $(echo "$out" | grep -n '^state ' | cut -d: -f1); do
        expect_gone "$(echo "$out" | sed -n "${state}p")"
    done

    # Not root and no pcscd: one line that says what to run.
    out=$(setpriv --reuid=65534 --regid=65534 --clear-groups sh -c '. "$1"; telvorin_virtual_start pcsc "$2"' \
        _ "$helper" "$vreader" 2>&1)
    status=$?
    echo "$out"
    [ "$status" = 1 ] || fail "not root, no pcscd: exit status $status, not 1"
    echo "$out" | grep -Eq "^telvorin: pcscd is not running; start it with: sudo (pcscd|systemctl start pcscd)$" ||
        fail "not root, no pcscd: expected one line saying what to run"
    ;;

*)
    fail "unknown case '$case'"
    ;;
esac
exit $failed
