#!/usr/bin/env bash
# Page turns and idle CPU of the real client on the demo catalogue, each
# printed beside its floor measured in the same run:
#   - longest GUI-thread stall after a page turn, against a click on an empty
#     spot of the same page (xprobe's _NET_WM_PING round trips);
#   - CPU of the whole process tree (client and its web engine processes)
#     idle on the featured page, idle on a category page and with a movie
#     paused, against a bare Qt window that does nothing.
#
# Usage: DISPLAY=:N bench/uiprobe/uiprobe.sh [PROGRAM]
# The display needs a window manager (openbox). Run scripts/demo.sh once first
# (it builds and generates the demo world); PROGRAM defaults to the build's
# client. SECONDS_IDLE (default 10) is the length of each CPU sample, SETTLE
# (default 12) the seconds after the last input before an idle sample, ROUNDS
# (default 3) the page turns of each kind. VERBOSE=1 also prints xprobe's own
# lines, SHOT=FILE saves a screenshot of the paused movie. CATALOGUE=FILE runs
# the client on that Data.db instead of the demo world's (a generated
# 1,000,000-row one, say), with the demo hosts still serving the media;
# TILEWAIT (default 5000) is how many ms the tile click is watched, long
# enough for a big category's play list to fill in.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
BUILD=${SUNNYLEAF_BUILD_DIR:-$ROOT/build}
CLIENT=${1:-$BUILD/app/sunnyleaf}
WORLD=$BUILD/demo/world
SAMPLE=${SECONDS_IDLE:-10}
SETTLE=${SETTLE:-12}
ROUNDS=${ROUNDS:-3}
XPROBE_SRC=${XPROBE_SRC:-$ROOT/../shared/tools/xprobe.c}

die() { echo "uiprobe: $*" >&2; exit 1; }
[ -n "${DISPLAY:-}" ] || die "no DISPLAY"
[ -x "$CLIENT" ] || die "no client at $CLIENT"
[ -f "$WORLD/.done" ] || die "no demo world: run scripts/demo.sh once"
[ -x "$BUILD/bench/uiprobe/bench_barewindow" ] || die "build the bench_barewindow target"

WORK=$(mktemp -d)
XPROBE=$WORK/xprobe
gcc -O2 -o "$XPROBE" "$XPROBE_SRC" -lX11 -lXtst -lXdamage || die "cannot build xprobe from $XPROBE_SRC"

PIDS=()
cleanup() {
    for p in "${PIDS[@]}"; do kill -- "-$p" 2>/dev/null || kill "$p" 2>/dev/null || true; done
    # The client saves its playlist as it quits: let it finish first.
    for p in "${PIDS[@]}"; do
        for _ in $(seq 50); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
    done
    wait 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

# "pid nanoseconds" for PID and its descendants: scheduler run time of all
# their threads.
treens() {
    local all=" $1 " grew=1
    while [ $grew = 1 ]; do
        grew=0
        for s in /proc/[0-9]*/stat; do
            local line pid ppid
            line=$(cat "$s" 2>/dev/null) || continue
            pid=${line%% *}
            ppid=$(echo "${line##*) }" | cut -d' ' -f2)
            if [[ "$all" == *" $ppid "* && "$all" != *" $pid "* ]]; then all+="$pid "; grew=1; fi
        done
    done
    for p in $all; do
        local total=0
        for t in /proc/"$p"/task/*/schedstat; do
            read -r ns _ < "$t" 2>/dev/null && total=$((total + ns))
        done
        echo "$p $total"
    done
}

# CPU of PID's tree over SAMPLE seconds, in % of one core; processes that
# come or go meanwhile count for the time both ends saw them.
cpu() {
    local t0 t1
    t0=$(date +%s%N); treens "$1" > "$WORK/cpu.a"
    sleep "$SAMPLE"
    t1=$(date +%s%N); treens "$1" > "$WORK/cpu.b"
    awk -v t=$((t1 - t0)) 'NR == FNR { a[$1] = $2; next }
        ($1 in a) && $2 >= a[$1] { d += $2 - a[$1] }
        END { printf "%.2f", d / t * 100 }' "$WORK/cpu.a" "$WORK/cpu.b"
}

# The demo hosts on free ports.
"$BUILD/tools/devhost/devhost" --root "$WORLD/hosts" --log "$WORK/devhost.log" > "$WORK/devhost.out" &
PIDS+=($!)
for _ in $(seq 100); do grep -qx ready "$WORK/devhost.out" 2>/dev/null && break; sleep 0.1; done
grep -qx ready "$WORK/devhost.out" || die "the demo hosts did not start"
set -a
# shellcheck disable=SC1090
source <(grep '^SUNNYLEAF_' "$WORK/devhost.out")
set +a

# A program folder of its own, under a name of its own, so a client already
# running elsewhere is not taken for a first instance.
PROGRAM=$WORK/program
mkdir -p "$PROGRAM/cache" "$PROGRAM/download/儿歌" "$PROGRAM/download/故事" "$PROGRAM/download/游戏"
cp "$CLIENT" "$PROGRAM/sunnyleaf-bench"
cp "${CATALOGUE:-$WORLD/Data.db}" "$PROGRAM/Data.db"
cp "$WORLD/waitlogo.swf" "$PROGRAM/"
ln -s "$ROOT/node_modules/@ruffle-rs/ruffle" "$PROGRAM/ruffle"
export TMPDIR=$WORK XDG_RUNTIME_DIR=$WORK/runtime XDG_CONFIG_HOME=$WORK/config XDG_DATA_HOME=$WORK/data
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:---disable-gpu}"
export QT_LOGGING_RULES="qt.webenginecontext.info=false"

echo "floor: a bare idle Qt window"
"$XPROBE" launch --keep "$WORK/bare.pid" -- "$BUILD/bench/uiprobe/bench_barewindow" > "$WORK/bare.launch"
BARE=$(cat "$WORK/bare.pid"); PIDS+=("$BARE")
sleep 2
FLOORCPU=$(cpu "$BARE")
kill -- "-$BARE" 2>/dev/null || kill "$BARE"

echo "client: $CLIENT"
"$XPROBE" launch --keep "$WORK/client.pid" --timeout 60000 -- "$PROGRAM/sunnyleaf-bench" > "$WORK/client.launch"
APP=$(cat "$WORK/client.pid"); PIDS+=("$APP")
WIN=$(xdotool search --sync --onlyvisible --pid "$APP" | head -1)
# The window at a known place, so the clicks below land where they should.
xdotool windowmove --sync "$WIN" 100 50 >/dev/null 2>&1 || true
# Idle means a while after the last input: text cursors stop blinking then.
sleep "$SETTLE"
FEATURED=$(cpu "$APP")

ping() { "$XPROBE" ping --pid "$APP" --idle 500 "$@" 2>&1; }
# Median of the maxrtt= figures of the clicks in FILE whose lines match WHAT.
median() {
    grep "$2" "$1" | sed -n 's/.*maxrtt=\([0-9.]*\).*/\1/p' | sort -n \
        | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else print v[int((NR + 1) / 2)] }'
}
worst() {
    grep "$2" "$1" | sed -n 's/.*maxrtt=\([0-9.]*\).*/\1/p' | sort -n | tail -1
}
# Screen places from places in the window, which sits at 100,50.
screen() { echo $(( ${1%,*} + 100 )) $(( ${1#*,} + 50 )); }

# Window-relative places on the client's fixed layout.
NAV_SONGS=355,63          # "儿歌" in the title bar
GRID=560,400              # over the tiles of a category page
# With the page scrolled to its end:
EMPTY=860,636             # right of the page bar
PREV=369,636              # "上一页"
NEXT=730,636              # "下一页"
TILE=635,280              # a tile of the third row
PAUSE=246,647             # the player's pause button

ping --click "$NAV_SONGS,1500" > "$WORK/nav.txt"
sleep "$SETTLE"
CATEGORY=$(cpu "$APP")

# The page bar sits under the grid: scroll to it.
xdotool mousemove $(screen $GRID)
sleep 0.3
xdotool click --repeat 10 --delay 50 5
sleep 1

clicks=()
for _ in $(seq "$ROUNDS"); do
    clicks+=(--click "$EMPTY,1500" --click "$NEXT,1500" --click "$EMPTY,1500" --click "$PREV,1500")
done
ping "${clicks[@]}" > "$WORK/turns.txt"
# Clicks 0, 2, 4, ... are the empty spot, the others page turns.
grep -E '^click [0-9]*[02468] ' "$WORK/turns.txt" > "$WORK/empty.txt" || true
grep -E '^click [0-9]*[13579] ' "$WORK/turns.txt" > "$WORK/turn.txt" || true

# A movie: start it from a tile (a click that queues the whole category),
# pause it, let it settle.
ping --click "$EMPTY,1500" --click "$TILE,${TILEWAIT:-5000}" > "$WORK/tile.txt"
xdotool mousemove $(screen $PAUSE) click 1
sleep 3
PAUSED=$(cpu "$APP")
if [ -n "${SHOT:-}" ]; then import -window root "$SHOT"; fi

if [ -n "${VERBOSE:-}" ]; then
    cat "$WORK/client.launch" "$WORK/nav.txt" "$WORK/turns.txt" "$WORK/tile.txt"
fi
echo
printf '%-40s %12s %12s %12s\n' "figure" "floor" "client" "goal"
printf '%-40s %10s %% %10s %% %12s\n' "CPU idle, featured page" "$FLOORCPU" "$FEATURED" "<= 0.5 %"
printf '%-40s %10s %% %10s %% %12s\n' "CPU idle, category page" "$FLOORCPU" "$CATEGORY" "<= 0.5 %"
printf '%-40s %10s %% %10s %% %12s\n' "CPU, movie paused" "$FLOORCPU" "$PAUSED" "<= 1 %"
printf '%-40s %9s ms %9s ms %12s\n' "page turn, longest GUI stall (median)" \
    "$(median "$WORK/empty.txt" .)" "$(median "$WORK/turn.txt" .)" "<= 16 ms"
printf '%-40s %9s ms %9s ms\n' "page turn, longest GUI stall (worst)" \
    "$(worst "$WORK/empty.txt" .)" "$(worst "$WORK/turn.txt" .)"
printf '%-40s %9s ms %9s ms\n' "tile click, longest GUI stall" \
    "$(median "$WORK/tile.txt" '^click 0 ')" "$(median "$WORK/tile.txt" '^click 1 ')"
echo "(floors: a bare idle Qt window; a click on an empty spot of the same page)"
