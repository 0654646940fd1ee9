# SPDX-License-Identifier: Apache-2.0
# Sourced (POSIX sh) by ./run and by the telvorin launcher: puts
# telvorin-vreader in front of the PC/SC or the libnfc reader library. It is
# the one way the project starts the virtual reader for a client:
# telvorin-run --virtual runs it too, and so does the tests' virtual PN532
# (tests/nfc/virtual_pn532.cpp). The test bench (testbed/) starts its own.
#
#   telvorin_virtual_check_card KINDS CARD
#   telvorin_virtual_start READER VREADER [CARD [OPTION...]]
#   telvorin_virtual_run COMMAND [ARGUMENT...]
#
# telvorin_virtual_check_card succeeds for an empty CARD or one of the kinds
# of the card registry (any case); for another CARD it returns 2 with the
# kinds in telvorin_virtual_choices ("a, b or c", for the caller's message),
# and 1 (said on stderr) when the kinds cannot be read. KINDS is where they
# are read: the registry's table card/card_kinds.txt (a source tree, before
# anything is built), or the telvorin-vreader program (--list-cards: the same
# table, compiled in; an installed tree has no other copy).
#
# READER is pcsc or nfc, VREADER the telvorin-vreader program, CARD its
# --card (its own default when empty), OPTIONs more of its options (--uid,
# --seed...). It starts the virtual reader (its PID in
# telvorin_virtual_reader_pid, for callers that signal it), waits
# until the card can be reached (the line the program prints: the pty's path,
# or "card present" once pcscd holds the card), exports the library's
# variables, and sets traps that stop whatever it started, by PID, when the
# calling shell exits. Its files live in a folder of mktemp -d, removed then.
# On failure it says why in one line on stderr and returns 1.
# telvorin_virtual_run then runs the console (or any command) as a child that
# SIGTERM and SIGINT sent to the calling shell reach too, and returns its
# status; the shell's exit then stops the rest.
#
# PC/SC: a private pcscd with a vpcd entry of its own, in network and mount
# namespaces of its own (a user namespace too when not root): vpcd listens on
# every interface, and there the only one is a loopback no other host
# reaches. The virtual reader joins that namespace; the console finds the
# private pcscd through PCSCLITE_CSOCK_NAME. Where that cannot be made (or
# TELVORIN_VIRTUAL_PCSCD=system), one line says so and the virtual reader
# uses the vpcd entry of the system pcscd's configuration (/etc/reader.conf.d),
# on its first free slot, whose port is open to the network. A system pcscd
# that is not running is started (in the foreground, stopped on exit) when
# the caller is root; otherwise the line says what to run.

telvorin_virtual_dir=
telvorin_virtual_pids=  # newest first: the virtual reader ends before pcscd
telvorin_virtual_reader_pid=

telvorin_virtual_fail() {
    echo "telvorin: $*" >&2
    return 1
}

# SIGTERM, then SIGKILL after 2 s; reaped. Every command may fail harmlessly
# (the process is gone), so none may end a caller that runs under set -e.
telvorin_virtual_end() {
    kill "$1" 2>/dev/null || return 0
    tries=0
    while kill -0 "$1" 2>/dev/null && [ "$tries" -lt 40 ]; do
        tries=$((tries + 1))
        sleep 0.05
    done
    kill -KILL "$1" 2>/dev/null || :
    wait "$1" 2>/dev/null || :
}

telvorin_virtual_stop() {
    for pid in $telvorin_virtual_pids; do
        telvorin_virtual_end "$pid"
    done
    telvorin_virtual_pids=
    [ -z "$telvorin_virtual_dir" ] || rm -rf "$telvorin_virtual_dir"
    telvorin_virtual_dir=
}

# The first line of FILE once it is complete, waiting at most SECONDS while
# PID lives.
telvorin_virtual_first_line() {  # FILE PID SECONDS
    tries=0
    while :; do
        if [ "$(wc -l <"$1")" -ge 1 ]; then
            head -n 1 "$1"
            return 0
        fi
        kill -0 "$2" 2>/dev/null || {
            [ "$(wc -l <"$1")" -ge 1 ] && head -n 1 "$1" && return 0
            return 1
        }
        [ "$tries" -lt $(($3 * 20)) ] || return 2
        tries=$((tries + 1))
        sleep 0.05
    done
}

telvorin_virtual_listening() {  # PORT
    [ -n "$(ss -ltnH "sport = :$1" 2>/dev/null)" ]
}

telvorin_virtual_in_use() {  # PORT: a card is already connected to vpcd there
    [ -n "$(ss -tnH state established "( dport = :$1 )" 2>/dev/null)" ]
}

telvorin_virtual_pcscd_listening() {  # SOCKET
    ss -xlnH 2>/dev/null | awk -v socket="$1" '$5 == socket { found = 1 } END { exit !found }'
}

# vpcd's entry in pcscd's configuration: sets telvorin_vpcd_name and
# telvorin_vpcd_port (normal mode: vpcd listens, DEVICENAME /dev/null:PORT).
telvorin_virtual_vpcd_entry() {
    entry=$(cat /etc/reader.conf.d/* 2>/dev/null | awk '
        /^[[:space:]]*FRIENDLYNAME/ { sub(/^[[:space:]]*FRIENDLYNAME[[:space:]]*/, ""); gsub(/"/, ""); name = $0 }
        /^[[:space:]]*DEVICENAME/ { device = $2 }
        /^[[:space:]]*LIBPATH/ && $2 ~ /libifdvpcd/ && device ~ /^\/dev\/null:/ && !found {
            sub(/^\/dev\/null:/, "", device); print device " " name; found = 1
        }')
    [ -n "$entry" ] || return 1
    telvorin_vpcd_port=$((${entry%% *}))
    telvorin_vpcd_name=${entry#* }
}

# The vpcd driver: the system entry's LIBPATH, else Debian's path.
telvorin_virtual_vpcd_driver() {
    driver=$(awk '/^[[:space:]]*LIBPATH/ && $2 ~ /libifdvpcd/ { print $2; exit }' /etc/reader.conf.d/* 2>/dev/null)
    echo "${driver:-/usr/lib/pcsc/drivers/serial/libifdvpcd.so}"
}

# Why no private pcscd can be made here, or nothing when one can be tried.
telvorin_virtual_no_private() {
    [ "${TELVORIN_VIRTUAL_PCSCD:-}" != system ] || { echo "TELVORIN_VIRTUAL_PCSCD=system"; return; }
    for tool in unshare nsenter ip pcscd; do
        PATH=$PATH:/usr/sbin:/sbin command -v "$tool" >/dev/null || { echo "$tool is missing"; return; }
    done
    [ -r "$(telvorin_virtual_vpcd_driver)" ] || echo "the vpcd driver is missing (package vsmartcard-vpcd)"
}

# A private pcscd whose vpcd entry serves the virtual reader. Returns 1 with
# the reason in telvorin_virtual_why when it cannot start.
telvorin_virtual_private_pcscd() {  # VREADER CARD [OPTION...]
    telvorin_virtual_program=$1
    telvorin_virtual_card=$2
    shift 2
    dir=$telvorin_virtual_dir
    mkdir "$dir/conf" "$dir/run" || return 1
    printf 'FRIENDLYNAME "Telvorin Virtual PCD"\nDEVICENAME /dev/null:35963\nLIBPATH %s\nCHANNELID 35963\n' \
        "$(telvorin_virtual_vpcd_driver)" >"$dir/conf/vpcd"
    user=
    [ "$(id -u)" -eq 0 ] || user="--user --map-root-user"
    # pcscd binds /run/pcscd/pcscd.comm: there the folder run/ is mounted
    # (over a fresh /run when /run/pcscd is missing and cannot be made).
    # shellcheck disable=SC2086
    PATH=$PATH:/usr/sbin:/sbin unshare $user --net --mount --propagation private sh -c '
        ip link set lo up || exit 1
        mkdir -p /run/pcscd 2>/dev/null || { mount -t tmpfs tmpfs /run && mkdir /run/pcscd; } || exit 1
        mount --bind "$1/run" /run/pcscd || exit 1
        exec pcscd --foreground --config "$1/conf"' _ "$dir" >"$dir/pcscd.log" 2>&1 &
    pcscd_pid=$!
    telvorin_virtual_pids="$pcscd_pid $telvorin_virtual_pids"
    tries=0
    until [ -S "$dir/run/pcscd.comm" ]; do
        if ! kill -0 "$pcscd_pid" 2>/dev/null || [ "$tries" -ge 200 ]; then
            telvorin_virtual_why="$(tail -n 2 "$dir/pcscd.log" | tr '\n' ' ')"
            telvorin_virtual_end "$pcscd_pid"
            telvorin_virtual_pids=${telvorin_virtual_pids#"$pcscd_pid "}
            return 1
        fi
        tries=$((tries + 1))
        sleep 0.05
    done
    user=
    [ "$(id -u)" -eq 0 ] || user="--user --preserve-credentials"
    : >"$dir/ready"
    # shellcheck disable=SC2086
    nsenter $user --net --target "$pcscd_pid" -- "$telvorin_virtual_program" --port 35963 \
        ${telvorin_virtual_card:+--card "$telvorin_virtual_card"} "$@" >"$dir/ready" &
    telvorin_virtual_reader_pid=$!
    telvorin_virtual_pids="$! $telvorin_virtual_pids"
    telvorin_virtual_first_line "$dir/ready" $! 10 >/dev/null || {
        telvorin_virtual_fail "the virtual reader's card did not show in the private pcscd"
        return 2
    }
    PCSCLITE_CSOCK_NAME=$dir/run/pcscd.comm
    BRISKOLT_PCSC_READER="Telvorin Virtual PCD 00 00"
    export PCSCLITE_CSOCK_NAME BRISKOLT_PCSC_READER
    echo "telvorin: started a private pcscd (PID $pcscd_pid) on a loopback of its own; it stops with the console" >&2
}

telvorin_virtual_start_pcsc() {  # VREADER CARD [OPTION...]
    telvorin_virtual_why=$(telvorin_virtual_no_private)
    if [ -z "$telvorin_virtual_why" ]; then
        telvorin_virtual_private_pcscd "$@"
        case $? in
            0) return 0 ;;
            2) return 1 ;;
        esac
    fi
    echo "telvorin: no private pcscd (${telvorin_virtual_why:-it could not start}); using the system pcscd's vpcd reader, whose port is open on every interface" >&2
    telvorin_virtual_start_system_pcsc "$@"
}

telvorin_virtual_start_system_pcsc() {  # VREADER CARD [OPTION...]
    telvorin_virtual_program=$1
    telvorin_virtual_card=$2
    shift 2
    command -v ss >/dev/null ||
        telvorin_virtual_fail "ss is missing (Debian package iproute2): it shows whether pcscd and vpcd listen" ||
        return 1
    telvorin_virtual_vpcd_entry ||
        telvorin_virtual_fail "no vpcd reader in /etc/reader.conf.d: install vsmartcard-vpcd (sudo apt install vsmartcard-vpcd)" ||
        return 1
    socket=${PCSCLITE_CSOCK_NAME:-/run/pcscd/pcscd.comm}
    if ! telvorin_virtual_pcscd_listening "$socket"; then
        if [ "$(id -u)" -ne 0 ]; then
            if [ -d /run/systemd/system ]; then
                telvorin_virtual_fail "pcscd is not running; start it with: sudo systemctl start pcscd"
            else
                telvorin_virtual_fail "pcscd is not running; start it with: sudo pcscd"
            fi
            return 1
        fi
        pcscd --foreground >"$telvorin_virtual_dir/pcscd.log" 2>&1 &
        telvorin_virtual_pids="$! $telvorin_virtual_pids"
        pcscd_pid=$!
        tries=0
        until telvorin_virtual_pcscd_listening "$socket" && telvorin_virtual_listening "$telvorin_vpcd_port"; do
            kill -0 "$pcscd_pid" 2>/dev/null && [ "$tries" -lt 100 ] ||
                telvorin_virtual_fail "pcscd did not start: $(tail -n 3 "$telvorin_virtual_dir/pcscd.log" | tr '\n' ' ')" ||
                return 1
            tries=$((tries + 1))
            sleep 0.05
        done
        echo "telvorin: started pcscd (PID $pcscd_pid) for this session; it stops with the console" >&2
    elif ! telvorin_virtual_listening "$telvorin_vpcd_port"; then
        telvorin_virtual_fail "pcscd runs without vpcd's reader (installed after pcscd started); restart it with: sudo systemctl restart pcscd"
        return 1
    fi
    slot=0
    if telvorin_virtual_in_use "$telvorin_vpcd_port"; then
        slot=1
        ! telvorin_virtual_in_use $((telvorin_vpcd_port + 1)) ||
            telvorin_virtual_fail "both slots of \"$telvorin_vpcd_name\" hold a virtual card already" || return 1
    fi
    : >"$telvorin_virtual_dir/ready"
    "$telvorin_virtual_program" --port $((telvorin_vpcd_port + slot)) \
        ${telvorin_virtual_card:+--card "$telvorin_virtual_card"} "$@" >"$telvorin_virtual_dir/ready" &
    telvorin_virtual_reader_pid=$!
    telvorin_virtual_pids="$! $telvorin_virtual_pids"
    telvorin_virtual_first_line "$telvorin_virtual_dir/ready" $! 10 >/dev/null ||
        telvorin_virtual_fail "the virtual reader's card did not show in pcscd (\"$telvorin_vpcd_name 00 0$slot\")" ||
        return 1
    BRISKOLT_PCSC_READER="$telvorin_vpcd_name 00 0$slot"
    export BRISKOLT_PCSC_READER
}

telvorin_virtual_start_nfc() {  # VREADER CARD [OPTION...]
    telvorin_virtual_program=$1
    telvorin_virtual_card=$2
    shift 2
    : >"$telvorin_virtual_dir/ready"
    "$telvorin_virtual_program" --pty ${telvorin_virtual_card:+--card "$telvorin_virtual_card"} "$@" \
        >"$telvorin_virtual_dir/ready" &
    telvorin_virtual_reader_pid=$!
    telvorin_virtual_pids="$! $telvorin_virtual_pids"
    pty=$(telvorin_virtual_first_line "$telvorin_virtual_dir/ready" $! 10) ||
        telvorin_virtual_fail "the virtual reader did not open its pseudo-terminal" || return 1
    # The library, and libnfc's own tools, reach this PN532 only: no scan
    # picks up a real reader on the machine.
    BRISKOLT_NFC_DEVICE="pn532_uart:$pty"
    LIBNFC_DEVICE=$BRISKOLT_NFC_DEVICE
    LIBNFC_AUTO_SCAN=false
    export BRISKOLT_NFC_DEVICE LIBNFC_DEVICE LIBNFC_AUTO_SCAN
}

# A shell waiting for a child in the foreground runs its traps only once the
# child ends, so a kill of the shell alone would leave the console running:
# the child runs in the background and the shell passes the signal on. A
# background child ignores SIGINT (no job control), so both become SIGTERM;
# its standard input stays the shell's.
telvorin_virtual_run() {  # COMMAND [ARGUMENT...]
    exec 3<&0
    "$@" 0<&3 3<&- &
    telvorin_virtual_child=$!
    exec 3<&-
    trap 'kill -TERM "$telvorin_virtual_child" 2>/dev/null; telvorin_virtual_signal=143' TERM
    trap 'kill -TERM "$telvorin_virtual_child" 2>/dev/null; telvorin_virtual_signal=130' INT
    telvorin_virtual_signal=
    while :; do
        status=0
        wait "$telvorin_virtual_child" || status=$?
        # A trap interrupts wait: wait again until the child has ended.
        kill -0 "$telvorin_virtual_child" 2>/dev/null || break
    done
    trap 'exit 130' INT
    trap 'exit 143' TERM
    [ -z "$telvorin_virtual_signal" ] || return "$telvorin_virtual_signal"
    return "$status"
}

telvorin_virtual_check_card() {  # KINDS CARD
    [ -n "$2" ] || return 0
    if [ -x "$1" ]; then
        kinds=$("$1" --list-cards | cut -f 1) || telvorin_virtual_fail "$1 --list-cards failed" || return 1
    elif [ -f "$1" ]; then
        # One kind a line, its name first; # begins a comment.
        kinds=$(awk '!/^#/ && NF { print $1 }' "$1") || telvorin_virtual_fail "cannot read $1" || return 1
    else
        telvorin_virtual_fail "the virtual reader is not installed ($1)" || return 1
    fi
    wanted=$(printf '%s' "$2" | tr '[:upper:]' '[:lower:]')
    for kind in $kinds; do
        [ "$kind" != "$wanted" ] || return 0
    done
    # "a, b, c or d", as the programs list them.
    telvorin_virtual_choices=$(echo $kinds | sed 's/ /, /g; s/\(.*\), /\1 or /')
    return 2
}

telvorin_virtual_start() {  # READER VREADER [CARD [OPTION...]]
    [ -x "$2" ] || telvorin_virtual_fail "the virtual reader is not installed ($2)" || return 1
    trap telvorin_virtual_stop EXIT
    trap 'exit 129' HUP
    trap 'exit 130' INT
    trap 'exit 143' TERM
    telvorin_virtual_dir=$(mktemp -d "${TMPDIR:-/tmp}/telvorin-virtual.XXXXXX") ||
        telvorin_virtual_fail "cannot make a temporary folder" || return 1
    telvorin_virtual_library=$1
    shift
    [ $# -ge 2 ] || set -- "$1" ""
    case $telvorin_virtual_library in
        pcsc) telvorin_virtual_start_pcsc "$@" ;;
        nfc) telvorin_virtual_start_nfc "$@" ;;
        *) telvorin_virtual_fail "no virtual reader for the $telvorin_virtual_library reader library" ;;
    esac
}
