# Sourced (POSIX sh) by ./run and by the telvorin launcher: puts
# telvorin-vreader in front of the PC/SC or the libnfc reader library.
#
#   telvorin_virtual_check_card VREADER CARD
#   telvorin_virtual_start READER VREADER [CARD]
#
# telvorin_virtual_check_card succeeds for an empty CARD or one of the kinds
# VREADER lists (--list-cards, any case); for another CARD it returns 2 with
# the kinds in telvorin_virtual_choices ("a, b or c", for the caller's
# message), and 1 (said on stderr) when VREADER cannot list them.
#
# READER is pcsc or nfc, VREADER the telvorin-vreader program, CARD its
# --card (its own default when empty). It starts the virtual reader, waits
# until the card can be reached (the line the program prints: the pty's path,
# or "card present" once pcscd holds the card), exports the library's
# variables, and sets traps that stop whatever it started, by PID, when the
# calling shell exits. Its files live in a folder of mktemp -d, removed then.
# On failure it says why in one line on stderr and returns 1.
#
# PC/SC: the virtual reader uses the vpcd entry of pcscd's own configuration
# (/etc/reader.conf.d), on its first free slot. A pcscd that is not running is
# started (in the foreground, stopped on exit) when the caller is root;
# otherwise the line says what to run.

telvorin_virtual_dir=
telvorin_virtual_pids=  # newest first: the virtual reader ends before pcscd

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

telvorin_virtual_start_pcsc() {  # VREADER CARD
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
    "$1" --port $((telvorin_vpcd_port + slot)) ${2:+--card "$2"} >"$telvorin_virtual_dir/ready" &
    telvorin_virtual_pids="$! $telvorin_virtual_pids"
    telvorin_virtual_first_line "$telvorin_virtual_dir/ready" $! 10 >/dev/null ||
        telvorin_virtual_fail "the virtual reader's card did not show in pcscd (\"$telvorin_vpcd_name 00 0$slot\")" ||
        return 1
    BRISKOLT_PCSC_READER="$telvorin_vpcd_name 00 0$slot"
    export BRISKOLT_PCSC_READER
}

telvorin_virtual_start_nfc() {  # VREADER CARD
    : >"$telvorin_virtual_dir/ready"
    "$1" --pty ${2:+--card "$2"} >"$telvorin_virtual_dir/ready" &
    telvorin_virtual_pids="$! $telvorin_virtual_pids"
    pty=$(telvorin_virtual_first_line "$telvorin_virtual_dir/ready" $! 10) ||
        telvorin_virtual_fail "the virtual reader did not open its pseudo-terminal" || return 1
    BRISKOLT_NFC_DEVICE="pn532_uart:$pty"
    LIBNFC_AUTO_SCAN=false
    export BRISKOLT_NFC_DEVICE LIBNFC_AUTO_SCAN
}

telvorin_virtual_check_card() {  # VREADER CARD
    [ -n "$2" ] || return 0
    [ -x "$1" ] || telvorin_virtual_fail "the virtual reader is not installed ($1)" || return 1
    kinds=$("$1" --list-cards | cut -f 1) || telvorin_virtual_fail "$1 --list-cards failed" || return 1
    wanted=$(printf '%s' "$2" | tr '[:upper:]' '[:lower:]')
    for kind in $kinds; do
        [ "$kind" != "$wanted" ] || return 0
    done
    # "a, b, c or d", as the programs list them.
    telvorin_virtual_choices=$(echo $kinds | sed 's/ /, /g; s/\(.*\), /\1 or /')
    return 2
}

telvorin_virtual_start() {  # READER VREADER [CARD]
    [ -x "$2" ] || telvorin_virtual_fail "the virtual reader is not installed ($2)" || return 1
    trap telvorin_virtual_stop EXIT
    trap 'exit 129' HUP
    trap 'exit 130' INT
    trap 'exit 143' TERM
    telvorin_virtual_dir=$(mktemp -d "${TMPDIR:-/tmp}/telvorin-virtual.XXXXXX") ||
        telvorin_virtual_fail "cannot make a temporary folder" || return 1
    case $1 in
        pcsc) telvorin_virtual_start_pcsc "$2" "${3:-}" ;;
        nfc) telvorin_virtual_start_nfc "$2" "${3:-}" ;;
        *) telvorin_virtual_fail "no virtual reader for the $1 reader library" ;;
    esac
}
