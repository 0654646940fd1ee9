#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Checks of the Debian package, on the package itself: built with CPack from
# the build tree, unpacked with dpkg-deb -x into a temporary folder (not
# /usr, so every check also shows that the tree works where it is unpacked).
#
#   check_package.sh build     WORK CPACK_CONFIG VERSION
#   check_package.sh CHECK     WORK      (CHECK: libraries launcher desktop
#                                         metainfo manpages lintian)
set -u
check=$1
work=$2
root="$work/root"

fail() {
    echo "FAIL: $*" >&2
    failed=1
}
failed=0

case $check in
build)
    config=$3
    version=$4
    rm -rf "$work"
    mkdir -p "$work"
    cpack --config "$config" -B "$work/out" >"$work/cpack.log" 2>&1 || {
        cat "$work/cpack.log" >&2
        fail "cpack failed"
        exit 1
    }
    deb="$work/out/telvorin_${version}_$(dpkg --print-architecture).deb"
    [ -f "$deb" ] || { ls "$work/out" >&2; fail "no $deb"; exit 1; }
    dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x failed"
    ln -s "$deb" "$work/telvorin.deb"
    dpkg-deb -c "$deb"
    ;;

libraries)
    # Every ELF file's libraries resolve inside the tree or to a file of an
    # installed system package; every RUNPATH entry is $ORIGIN-relative.
    elves=$(find "$root" -type f -exec sh -c 'file -b "$1" | grep -q "^ELF" && echo "$1"' _ {} \;)
    [ -n "$elves" ] || fail "no ELF file in the package"
    outside=
    for elf in $elves; do
        for entry in $(readelf -d "$elf" | sed -n 's/.*(R[UN]*PATH).*\[\(.*\)\]/\1/p' | tr ':' ' '); do
            case $entry in
                '$ORIGIN'*) ;;
                *) fail "$elf: RUNPATH entry '$entry' is not \$ORIGIN-relative" ;;
            esac
        done
        out=$(env -u LD_LIBRARY_PATH ldd "$elf" 2>&1) || fail "ldd $elf: $out"
        echo "$out" | grep -q "not found" && fail "$elf: $(echo "$out" | grep 'not found')"
        for lib in $(echo "$out" | sed -n 's/.*=> \(\/[^ ]*\) .*/\1/p'); do
            case $lib in
                "$root"/*) ;;
                *) outside="$outside $lib" ;;
            esac
        done
        echo "ok: $elf"
    done
    # One look-up for all: a library is a system package's file under its
    # own path or its resolved one (/lib is /usr/lib on merged systems).
    outside=$(echo $outside | tr ' ' '\n' | sort -u)
    owned=$(for lib in $outside; do echo "$lib"; readlink -f "$lib"; done | sort -u | xargs dpkg -S 2>/dev/null |
                sed 's/^.*: //')
    for lib in $outside; do
        echo "$owned" | grep -qx -e "$lib" -e "$(readlink -f "$lib")" ||
            fail "$lib is neither in the package nor a file of an installed package"
    done
    console=$(find "$root" -type f -name telvorin -path '*/lib/*')
    env -u LD_LIBRARY_PATH ldd "$console" | grep -q "libbriskolt.so.1 => $root/.*/telvorin/sim/libbriskolt.so.1" ||
        fail "the console does not find the simulated reader in its sim/ folder"
    ;;

launcher)
    # Each choice: the arguments, the exit status, and what it prints (a
    # grep -E pattern per line, in order). --print-library asks the dynamic
    # loader which libbriskolt.so.1 the console would load.
    launcher="$root/usr/bin/telvorin"
    lib=$(cd "$root"/usr/lib/*/telvorin && pwd -P)
    run_case() {  # expected-status, expected-output-pattern, arguments...
        expected_status=$1
        pattern=$2
        shift 2
        output=$(env -u LD_LIBRARY_PATH -u BRISKOLT_TRACE_FILE "$launcher" "$@" 2>&1)
        status=$?
        [ "$status" = "$expected_status" ] || fail "telvorin $*: exit status $status, not $expected_status: $output"
        echo "$output" | tr '\n' '|' | grep -Eq "^$pattern\|?$" ||
            fail "telvorin $*: printed '$(echo "$output" | tr '\n' '|')', expected '$pattern'"
        echo "ok: telvorin $* -> $status"
    }
    run_case 0 "library: $lib/sim/libbriskolt.so.1" --print-library
    run_case 0 "library: $lib/sim/libbriskolt.so.1" --reader sim --print-library
    run_case 0 "library: $lib/trace/libbriskolt.so.1\|trace target: $lib/sim/libbriskolt.so.1\|trace file: stderr" \
        --trace --print-library
    run_case 0 "library: $lib/trace/libbriskolt.so.1\|trace target: $lib/sim/libbriskolt.so.1\|trace file: calls.log" \
        --print-library --reader=sim --trace=calls.log
    # The real readers' libraries are packaged when they were built; a
    # missing one is reported as such.
    for reader in pcsc nfc; do
        if [ -e "$lib/$reader/libbriskolt.so.1" ]; then
            run_case 0 "library: $lib/$reader/libbriskolt.so.1" --reader $reader --print-library
            run_case 0 "library: $lib/trace/libbriskolt.so.1\|trace target: $lib/$reader/libbriskolt.so.1\|trace file: stderr" \
                --reader $reader --trace --print-library
        else
            run_case 1 "telvorin: the $reader reader library is not installed \($lib/$reader/libbriskolt.so.1\)" \
                --reader $reader --print-library
        fi
    done
    # --virtual: the launcher starts the virtual reader, points the library
    # at it, and stops it (vreader.wiring.* test the wiring itself; PC/SC
    # needs a pcscd of its own there).
    if [ -e "$lib/nfc/libbriskolt.so.1" ]; then
        run_case 0 "library: $lib/nfc/libbriskolt.so.1\|virtual reader: BRISKOLT_NFC_DEVICE=pn532_uart:/dev/pts/[0-9]+" \
            --reader nfc --virtual classic1k --print-library
        run_case 0 "library: $lib/trace/libbriskolt.so.1\|trace target: $lib/nfc/libbriskolt.so.1\|trace file: stderr\|virtual reader: BRISKOLT_NFC_DEVICE=pn532_uart:/dev/pts/[0-9]+" \
            --print-library --virtual=ultralight --trace --reader=nfc
    fi
    run_case 2 "telvorin: option '--virtual' needs --reader pcsc or --reader nfc\|Try 'telvorin --help'." --virtual
    # The choices are the virtual reader's card registry, the empty reader last.
    run_case 2 "telvorin: unknown card 'classic2k' \(choose classic1k, classic4k, ultralight[a-z0-9, -]* or none\)\|Try 'telvorin --help'." \
        --reader pcsc --virtual classic2k
    run_case 2 "telvorin: unknown option '--classic1k'\|Try 'telvorin --help'." --reader nfc --virtual --classic1k
    version=$("$root/usr/bin/telvorin-vreader" --version) || fail "telvorin-vreader --version: exit status $?"
    echo "$version" | grep -Eqx "telvorin-vreader [0-9.]+" || fail "telvorin-vreader --version printed '$version'"
    run_case 0 "telvorin [0-9.]+" --version
    run_case 0 "Usage: telvorin .*--reader.*--trace.*" --help
    run_case 2 "telvorin: unknown option '--bogus'\|Try 'telvorin --help'." --bogus
    run_case 2 "telvorin: unknown reader 'usb' \(choose sim, pcsc or nfc\)\|Try 'telvorin --help'." --reader usb
    run_case 2 "telvorin: option '--reader' needs a reader name \(sim, pcsc or nfc\)\|Try 'telvorin --help'." --reader
    run_case 2 "telvorin: option '--trace=' needs a file name\|Try 'telvorin --help'." --trace=
    run_case 0 "library: $lib/trace/libbriskolt.so.1\|trace target: $lib/sim/libbriskolt.so.1\|trace file: calls.log\|trace keys: shown" \
        --print-library --trace=calls.log --trace-keys
    run_case 2 "telvorin: option '--trace-keys' needs --trace=FILE \(keys are written to a file of mode 0600 only\)\|Try 'telvorin --help'." \
        --trace --trace-keys --print-library
    # A trace file others may read is refused before the console starts.
    shared=$(mktemp "$work/shared-trace.XXXXXX")
    chmod 644 "$shared"
    run_case 1 "telvorin: the trace file '$shared' may be read by others; keys go only to a file of mode 0600 \(chmod 600 it, or choose a new file\)" \
        --trace="$shared" --trace-keys
    rm -f "$shared"
    ;;

runner)
    # The packaged telvorin-run finds the packaged simulator, and each
    # example script passes on the card its header names.
    for example in "$root"/usr/share/doc/telvorin/examples/*.tvs; do
        out=$(env -u LD_LIBRARY_PATH -u BRISKOLT_SIM_CARD "$root/usr/bin/telvorin-run" "$example" 2>&1) ||
            fail "telvorin-run $example: $out"
        echo "$out" | head -n 1 | grep -q "^telvorin-run: sim ($(cd "$root"/usr/lib/*/telvorin && pwd -P)/sim/libbriskolt.so.1)" ||
            fail "telvorin-run did not load the packaged simulator: $(echo "$out" | head -n 1)"
        echo "ok: telvorin-run $(basename "$example")"
    done
    # The card note in the private folder names the family each select chose,
    # found by telvorin-run and, for its target, by the trace library.
    lib=$(cd "$root"/usr/lib/*/telvorin && pwd -P)
    example="$root/usr/share/doc/telvorin/examples/classic1k.tvs"
    for reader in sim "$lib/trace/libbriskolt.so.1"; do
        out=$(env -u LD_LIBRARY_PATH -u BRISKOLT_SIM_CARD -u BRISKOLT_TRACE_TARGET BRISKOLT_TRACE_FILE=/dev/null \
                  "$root/usr/bin/telvorin-run" --reader "$reader" "$example" 2>&1) || fail "telvorin-run --reader $reader: $out"
        echo "$out" | grep -qx "      card: MIFARE Classic 1K" ||
            fail "telvorin-run --reader $reader named no card family: $out"
        echo "ok: telvorin-run --reader $reader names the card family"
    done
    ;;

desktop)
    desktop-file-validate "$root"/usr/share/applications/*.desktop || fail "desktop-file-validate"
    ;;

metainfo)
    appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml || fail "appstreamcli validate"
    ;;

manpages)
    pages=$(find "$root/usr/share/man" -type f -name '*.gz')
    [ -n "$pages" ] || fail "no manual page"
    for page in $pages; do
        name=$(basename "$page" .1.gz)
        warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
        [ -z "$warnings" ] || fail "$page: $warnings"
        MANWIDTH=80 man -l "$page" 2>/dev/null | grep -Eq "^NAME" || fail "$page renders no NAME section"
        MANWIDTH=80 man -l "$page" 2>/dev/null | grep -Eq "^ +$name - " || fail "$page does not name $name"
        echo "ok: $page"
    done
    ;;

lintian)
    # -I: the hardening tags are of the informational level.
    out=$(lintian -I --tag-display-limit 0 "$work/telvorin.deb" 2>&1)
    echo "$out"
    echo "$out" | grep -q '^E:' && fail "lintian reports errors"
    echo "$out" | grep -q ' hardening-' && fail "lintian reports missing hardening"
    echo "$out" | grep -q ' desktop-entry-lacks-keywords-entry' && fail "the desktop entry has no Keywords"
    echo "$out" | grep -q ' binary-has-unneeded-section' && fail "a binary keeps a section it does not need (.comment)"
    # The same without lintian's help: no packaged ELF file has a .comment.
    for elf in $(find "$root" -type f -exec sh -c 'file -b "$1" | grep -q "^ELF" && echo "$1"' _ {} \;); do
        readelf -S -W "$elf" | grep -q ' \.comment ' && fail "$elf has a .comment section"
    done
    ;;

*)
    fail "unknown check '$check'"
    ;;
esac
exit $failed
