#!/usr/bin/env bash
# The client's performance table: every figure beside its floor, measured in
# the same run from outside the real program (xprobe for window maps, GUI
# stalls and pixels; /proc for memory and CPU), on the demo catalogue and on
# generated catalogues of ROWS and MIDROWS rows (mostly in one song category).
#
# Usage: bench/perf/run.sh [BUILD_DIR]
#   ROUNDS=3       interleaved rounds; medians are printed
#   ROWS=1000000   rows of the big catalogue, MIDROWS=66000 of the middle one
#   MAPS=3         window maps per start figure and round (the bare window, each
#                  catalogue's first start and its next start): one start's time swings
#                  by a fifth from launch to launch here, so one a round gives medians
#                  that differ by more than the goals' margins
#   SAMPLE=8       seconds of each CPU sample, SETTLE=6 seconds of quiet before one
#   QUIET=12       seconds without input before an idle sample (text cursors
#                  stop blinking 10 s after the last input)
#   DEEP=40        page-bar steps (four pages each) to the deep page of the big category
#   DISPLAYNUM=72  the Xvfb display it starts (with openbox)
#   KEEP=1         keep the work folder (raw xprobe lines, screenshots) and say where it is
#   ONLY=pacing    only the frame pacing rows (movies at 12, 24 and 30 fps, PACEWINDOW=20
#                  seconds each after PACESETTLE=2 seconds of the movie, in the client and
#                  in the bare player)
#   ONLY=clicks    only the start-up, tile click and quit rows of the demo and the big
#                  catalogue (a few minutes; the other rows print "-")
# Needs the build's sunnyleaf, gencontent, devhost, bench_barewebengine and
# bench_pacing, Xvfb, openbox, xdotool, sqlite3, ImageMagick (KEEP only) and the
# X11, XTest and XDamage headers (xprobe is built from the shared tools, framewatch
# from bench/perf). The demo world (scripts/demo.sh) is made if
# missing. A benchmark: it prints, it checks nothing.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
. "$ROOT/bench/proctree.sh"
BUILD=$(cd "${1:-${SUNNYLEAF_BUILD_DIR:-$ROOT/build}}" && pwd)
ROUNDS=${ROUNDS:-3}
ROWS=${ROWS:-1000000}
MIDROWS=${MIDROWS:-66000}
SAMPLE=${SAMPLE:-8}
SETTLE=${SETTLE:-6}
MAPS=${MAPS:-3}
QUIET=${QUIET:-12}
DEEP=${DEEP:-40}
DISPLAYNUM=${DISPLAYNUM:-72}
ONLY=${ONLY:-}
PACESETTLE=${PACESETTLE:-2}
PACEWINDOW=${PACEWINDOW:-20}
XPROBE_SRC=${XPROBE_SRC:-$ROOT/../shared/tools/xprobe.c}

CLIENT=$BUILD/app/sunnyleaf
GEN=$BUILD/tools/gencontent/gencontent
DEVHOST=$BUILD/tools/devhost/devhost
BARE=$BUILD/bench/perf/bench_barewebengine
PACING=$BUILD/bench/perf/bench_pacing
WORLD=$BUILD/demo/world

die() { echo "perf: $*" >&2; exit 1; }
say() { echo "perf: $*" >&2; }
for f in "$CLIENT" "$GEN" "$DEVHOST" "$BARE" "$PACING"; do
    [ -x "$f" ] || die "missing $f (build the sunnyleaf, gencontent, devhost, bench_barewebengine and bench_pacing targets)"
done
[ -d "$ROOT/node_modules/@ruffle-rs/ruffle" ] || die "no Ruffle: run npm ci"
[ -e "/tmp/.X11-unix/X$DISPLAYNUM" ] && die "display :$DISPLAYNUM is taken; set DISPLAYNUM"

WORK=$(mktemp -d)
PIDS=()
cleanup() {
    local p
    for p in "${PIDS[@]}"; do kill -- "-$p" 2>/dev/null || kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    if [ -n "${KEEP:-}" ]; then say "raw figures kept in $WORK"; else rm -rf "$WORK"; fi
}
trap cleanup EXIT

gcc -O2 -o "$WORK/xprobe" "$XPROBE_SRC" -lX11 -lXtst -lXdamage || die "cannot build xprobe from $XPROBE_SRC"
XPROBE=$WORK/xprobe
gcc -O2 -o "$WORK/framewatch" "$ROOT/bench/perf/framewatch.c" -lX11 -lXdamage || die "cannot build framewatch"
FRAMEWATCH=$WORK/framewatch

if [ ! -f "$WORLD/.done" ]; then
    say "making the demo world in $WORLD"
    "$GEN" --out "$WORLD" >/dev/null
    touch "$WORLD/.done"
fi

# The update host offers the version that runs, whatever a demo asked of it
# before (SUNNYLEAF_OFFER_UPDATE): an offer of a newer one would put its
# question over every session's window.
VERSION=$(sed -n 's/^SUNNYLEAF_VERSION:STRING=//p' "$BUILD/CMakeCache.txt")
[ -n "$VERSION" ] || die "no SUNNYLEAF_VERSION in $BUILD/CMakeCache.txt"
"$GEN" --out "$WORLD" --offer-update "$VERSION" >/dev/null || die "cannot set the update host's offer"

# ---- program folders: one per catalogue, all run by one copy of the client
# under a name of its own (a running "sunnyleaf" would take the launches over).
APP=$WORK/bin/sunnyleaf-perf
mkdir -p "$WORK/bin"
cp "$CLIENT" "$APP"
folder() { # name catalogue-file
    local d=$WORK/home/$1
    mkdir -p "$d/cache" "$d/download/儿歌" "$d/download/故事" "$d/download/游戏"
    cp "$WORLD/waitlogo.swf" "$d/"
    ln -s "$ROOT/node_modules/@ruffle-rs/ruffle" "$d/ruffle"
    [ "$2" = "$d/Data.db" ] || cp "$2" "$d/Data.db"
}
folder demo "$WORLD/Data.db"
if [ "$ONLY" != pacing ]; then
    say "generating catalogues of $ROWS and $MIDROWS rows"
    mkdir -p "$WORK/home/big" "$WORK/home/mid"
    "$GEN" --out "$WORK/home/big" --catalogue-only --items "$ROWS" >/dev/null
    "$GEN" --out "$WORK/home/mid" --catalogue-only --items "$MIDROWS" >/dev/null
    folder big "$WORK/home/big/Data.db"
    folder mid "$WORK/home/mid/Data.db"
    bigcount=$(sqlite3 "$WORK/home/big/Data.db" "select count(*) from data where dir = 5")
    midcount=$(sqlite3 "$WORK/home/mid/Data.db" "select count(*) from data where dir = 5")
fi

# ---- the demo hosts, without advertisements (the portal's loading page
# says 404), so a tile click goes straight to its movie.
mkdir -p "$WORK/hosts"
cp -r "$WORLD/hosts/portal" "$WORK/hosts/portal"
printf 'xx404-\n' >"$WORK/hosts/portal/desk/adm/loading.html"
# The pacing movies, and the bare player that is the floor of the movie
# figures with the Ruffle it runs, on the portal host (the other hosts are the
# demo world's own); the floor of the memory while playing copies its movie in.
"$GEN" --pacing-movies "$WORK/pacing" >/dev/null
mkdir -p "$WORK/hosts/portal/floor"
cp "$WORK"/pacing/*.swf "$ROOT/bench/perf/moviefloor.html" "$WORK/hosts/portal/floor/"
cp -rL "$ROOT/node_modules/@ruffle-rs/ruffle" "$WORK/hosts/portal/floor/ruffle"
for h in resource image update; do ln -s "$WORLD/hosts/$h" "$WORK/hosts/$h"; done
"$DEVHOST" --root "$WORK/hosts" --log "$WORK/devhost.log" >"$WORK/devhost.out" 2>&1 &
PIDS+=($!)
for _ in $(seq 100); do grep -qx ready "$WORK/devhost.out" 2>/dev/null && break; sleep 0.1; done
grep -qx ready "$WORK/devhost.out" || die "the demo hosts did not start"
set -a
# shellcheck disable=SC1090
source <(grep '^SUNNYLEAF_' "$WORK/devhost.out")
set +a

# ---- a display of our own
Xvfb ":$DISPLAYNUM" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
PIDS+=($!)
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$DISPLAYNUM" ] && break; sleep 0.1; done
export DISPLAY=:$DISPLAYNUM
openbox --sm-disable >/dev/null 2>&1 &
PIDS+=($!)
sleep 1
export TMPDIR=$WORK XDG_RUNTIME_DIR=$WORK/runtime XDG_CONFIG_HOME=$WORK/config XDG_DATA_HOME=$WORK/data
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:---disable-gpu}"
export QT_LOGGING_RULES="qt.webenginecontext.info=false"

# ---- measuring from /proc
field() { sed -n "s/.*$1=\([0-9.-]*\).*/\1/p" | head -1; }
# Median of the numbers read, one a line; a figure that could not be taken
# ("-", or xprobe's -1 for an event that never came) is left out.
median() { grep -E '^[0-9]+(\.[0-9]+)?$' | sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

# CPU of PID's tree over SAMPLE seconds, in % of one core.
cpu() {
    [ -e "/proc/${1:-none}" ] || { echo -; return 0; }
    proctreecpu "$1" "$SAMPLE" "$WORK"
}
# PSS of PID's tree in MB.
treepss() {
    local p
    [ -e "/proc/${1:-none}" ] || { echo -; return 0; }
    for p in $(proctree "$1"); do
        awk '/^Pss:/ { print $2 }' "/proc/$p/smaps_rollup" 2>/dev/null || true
    done | awk '{ s += $1 } END { printf "%.0f\n", s / 1024 }'
}
# Peak RSS (VmHWM) of PID alone in MB.
hwm() { [ -n "$1" ] && awk '/^VmHWM:/ { printf "%.0f\n", $2 / 1024 }' "/proc/$1/status" 2>/dev/null || echo -; }

# ---- driving the client
CLIENTPID=
# Extra environment of the client's launches.
LAUNCHENV=()
launch() { # folder [again] -> map ms; the client keeps running as CLIENTPID
    rm -f "$WORK/home/$1/Data.tmp"
    # A first start unless "again": no user database, so no saved playlist.
    [ "${2:-}" = again ] || rm -f "$WORK/home/$1/userinfo.db"
    rm -f "$WORK/pid"
    env "${LAUNCHENV[@]}" SUNNYLEAF_HOME="$WORK/home/$1" "$XPROBE" launch --keep "$WORK/pid" --timeout 90000 -- "$APP" \
        >"$WORK/launch.out" 2>>"$WORK/client.err" </dev/null || true
    # No pid file: it died before showing a window.
    CLIENTPID=$(cat "$WORK/pid" 2>/dev/null || true)
    field map <"$WORK/launch.out"
}
# Asks the client to quit as a logout would (it saves its playlist) and
# prints the ms until it is gone.
quit() {
    local t0
    [ -n "$CLIENTPID" ] || { echo -; return 0; }
    # The update host's catalogue would replace ours at quit.
    rm -f "$WORK"/home/*/Data.tmp
    t0=$(date +%s%N)
    kill -TERM "$CLIENTPID" 2>/dev/null || true
    while [ -e "/proc/$CLIENTPID" ] && [ "$(awk '{ print $3 }' "/proc/$CLIENTPID/stat" 2>/dev/null)" != Z ]; do
        sleep 0.02
        if [ $(($(date +%s%N) - t0)) -gt 60000000000 ]; then kill -KILL -- "-$CLIENTPID" 2>/dev/null || true; fi
    done
    echo $((($(date +%s%N) - t0) / 1000000))
    gone "$CLIENTPID"
}
# Waits until PID's process group is gone and PID itself reaped: the next
# launch counts running copies by name, a zombie included.
gone() {
    [ -n "$1" ] || return 0
    kill -- "-$1" 2>/dev/null || true
    local n=0
    while [ -e "/proc/$1" ] || pgrep -g "$1" >/dev/null; do
        sleep 0.05
        n=$((n + 1))
        [ $n -lt 200 ] || { kill -KILL -- "-$1" 2>/dev/null || true; }
    done
}
# MAPS-1 more starts that are only timed (start, map, quit), their maps
# appended to FILE. A first start ("first") goes before the session that saves
# a playlist, a next start ("again") after it, so neither changes what that
# session starts from.
moremaps() { # folder first|again file
    local _
    for _ in $(seq 2 "$MAPS"); do
        launch "$1" "$2" >>"$3"
        quit >/dev/null
    done
}
win() { xdotool search --onlyvisible --pid "$CLIENTPID" | head -1; }
# A client that crashed or never showed its window costs its figures, not the run.
probe() { "$XPROBE" ping --pid "$1" --idle 300 "${@:2}" 2>/dev/null || true; }
pixwatch() { "$XPROBE" pixwatch --pid "$CLIENTPID" "$@" 2>/dev/null || true; }
# A screenshot of the window when KEEP is set.
shot() { [ -z "${KEEP:-}" ] || import -window "$(win)" "$WORK/$1.png" 2>/dev/null || true; }
# The longest stall after click N of a ping's output.
stall() { grep "^click $1 " | field maxrtt; }
# Median longest stall of the clicks whose numbers match PATTERN.
stalls() { grep -E "^click ($1) " | field maxrtt | median; }
# The mouse wheel over the grid until the page bar shows.
scrolldown() {
    xdotool mousemove --window "$(win)" 560 400 || return 0
    sleep 0.3
    xdotool click --repeat 12 --delay 40 5 || true
    sleep 1
}

# Window-relative places on the client's fixed 930x700 layout.
NAV_SONGS=357,63      # "儿歌" in the title bar: its first category is the big one
FIRST_TILE=290,183    # the first tile of a category page
# With the category page scrolled to its end:
EMPTY=860,636         # right of the page bar
PREV=369,636          # "上一页"
NEXT=730,636          # "下一页"
LASTNUM=685,636       # the last numbered page button
TILE=635,280          # a tile of the third row
# On the player page:
PLAYER_RECT=260,180,300,300 # the middle of the movie area
PAUSE=246,647
NEXT_TRACK=333,648

# When the first picture lands in the watched rectangle after a click.
# pixwatch prints "c MS HASH MEAN" whenever the pixels change; the first line
# is the state before the click. A view that is being set up shows a uniform
# rectangle (black or white): the picture is the first change after one;
# without one, the first change.
firstframe() {
    awk '$1 == "c" { n++; if (n == 1) next
            blank = ($4 <= 0.5 || $4 >= 254.5)
            if (blank) { sawblank = 1; next }
            if (!first) first = $2
            if (sawblank) { print $2; done = 1; exit } }
        END { if (!done) print (first ? first : "-") }'
}

# ---- one round of every session
round() {
    local r=$1 out

    # Floor: the bare web window. Map, idle CPU, then a click that loads a
    # plain page in a fresh view (the floor of click to first frame).
    if [ "$ONLY" != clicks ]; then
        local i
        for i in $(seq "$MAPS"); do # as many maps of the floor as of each client start
            [ "$i" = 1 ] || gone "$CLIENTPID"
            rm -f "$WORK/pid"
            "$XPROBE" launch --keep "$WORK/pid" --timeout 60000 -- "$BARE" >"$WORK/launch.out" 2>>"$WORK/bare.err" </dev/null || true
            CLIENTPID=$(cat "$WORK/pid" 2>/dev/null || true)
            field map <"$WORK/launch.out" >>"$WORK/map.bare"
        done
        sleep "$SETTLE"
        cpu "$CLIENTPID" >>"$WORK/cpu.bare"
        pixwatch --click 465,350 --rect "$PLAYER_RECT" --secs 3 >"$WORK/pix.bare.$r"
        firstframe <"$WORK/pix.bare.$r" >>"$WORK/paint.bare"
        gone "$CLIENTPID"
        # A plain page loaded from nothing: start to loadFinished.
        "$XPROBE" launch --wait-exit --timeout 60000 -- "$BARE" --quit-on-load 2>>"$WORK/bare.err" </dev/null \
            | field exit >>"$WORK/load.bare"
    fi

    # Start-up, peak RSS, a tile click in the big category, quit, next start
    # and a page turn deep in that category; the same on the demo catalogue.
    # No movie files here: the big catalogue's tiles name files the demo
    # world does not have, so neither side starts a movie on its click.
    LAUNCHENV=(SUNNYLEAF_RESOURCE_HOST=http://127.0.0.1:9)
    for cat in demo big; do
        moremaps "$cat" first "$WORK/map.$cat"
        launch "$cat" >>"$WORK/map.$cat"
        sleep "$SETTLE"
        hwm "$CLIENTPID" >>"$WORK/rss.$cat"
        # The tile twice: the second click replaces the long playlist.
        out=$(probe "$CLIENTPID" --click "$NAV_SONGS,2000" --click "$FIRST_TILE,8000" \
            --click "$NAV_SONGS,2000" --click "$FIRST_TILE,8000")
        echo "$out" >>"$WORK/click.$cat.raw"
        echo "$out" | stall 1 >>"$WORK/click.$cat"
        echo "$out" | stall 3 >>"$WORK/click2.$cat"
        hwm "$CLIENTPID" >>"$WORK/rssclick.$cat"
        quit >>"$WORK/quit.$cat"
        [ "$ONLY" != clicks ] || continue
        launch "$cat" again >>"$WORK/remap.$cat"
        sleep "$SETTLE"
        probe "$CLIENTPID" --click "$NAV_SONGS,2000" >/dev/null
        scrolldown
        if [ "$cat" = big ]; then
            for _ in $(seq "$DEEP"); do # each step four pages on
                "$XPROBE" ping --pid "$CLIENTPID" --idle 0 --click "$LASTNUM,200" >/dev/null 2>&1 || true
            done
            scrolldown
        fi
        shot "deep.$cat.$r"
        out=$(probe "$CLIENTPID" --click "$EMPTY,1500" --click "$NEXT,1500" --click "$EMPTY,1500" --click "$PREV,1500" \
            --click "$EMPTY,1500" --click "$NEXT,1500" --click "$EMPTY,1500" --click "$PREV,1500")
        echo "$out" >>"$WORK/turn.$cat.raw"
        echo "$out" | stalls '0|2|4|6' >>"$WORK/empty.$cat"
        echo "$out" | stalls '1|3|5|7' >>"$WORK/turn.$cat"
        quit >/dev/null
        moremaps "$cat" again "$WORK/remap.$cat"
    done

    [ "$ONLY" != clicks ] || return 0

    # A tile click in the middle-sized category.
    launch mid >/dev/null
    sleep "$SETTLE"
    out=$(probe "$CLIENTPID" --click "$NAV_SONGS,2000" --click "$FIRST_TILE,8000")
    echo "$out" >>"$WORK/click.mid.raw"
    echo "$out" | stall 1 >>"$WORK/click.mid"
    quit >/dev/null

    # Movies on the demo world: idle CPU on the featured and a category page,
    # the first and a later movie, PSS while playing, CPU paused.
    LAUNCHENV=()
    local logmark
    logmark=$(wc -l <"$WORK/devhost.log")
    launch demo >/dev/null
    sleep "$QUIET"
    cpu "$CLIENTPID" >>"$WORK/cpu.featured"
    probe "$CLIENTPID" --click "$NAV_SONGS,1500" >/dev/null
    sleep "$QUIET"
    cpu "$CLIENTPID" >>"$WORK/cpu.category"
    scrolldown
    # The tile's movie lasts 8 s: the pause must land well inside it (here
    # about 5 s after the click), or the next movie of the list plays on and
    # the paused sample measures it.
    pixwatch --click "$TILE" --rect "$PLAYER_RECT" --secs 3 >"$WORK/pix.first.$r"
    firstframe <"$WORK/pix.first.$r" >>"$WORK/movie.first"
    sleep 2
    treepss "$CLIENTPID" >>"$WORK/pss.playing"
    shot "playing.$r"
    probe "$CLIENTPID" --click "$PAUSE,500" >/dev/null
    sleep 3
    cpu "$CLIENTPID" >>"$WORK/cpu.paused"
    shot "paused.$r"
    # The next movie of the playlist, from the paused one: nothing else moves.
    pixwatch --click "$NEXT_TRACK" --rect "$PLAYER_RECT" --secs 4 >"$WORK/pix.later.$r"
    firstframe <"$WORK/pix.later.$r" >>"$WORK/movie.later"
    shot "later.$r"
    quit >/dev/null

    # Floor: that first movie in the bare window, PSS taken as long after it
    # started as the client's.
    local movie
    movie=$(tail -n +"$((logmark + 1))" "$WORK/devhost.log" | awk '$2 == "resource" && $3 == "GET" && $4 ~ /\.swf$/ && $5 == 200 { print $4; exit }')
    if [ -n "$movie" ] && cp "$WORLD/hosts/resource$movie" "$WORK/hosts/portal/floor/movie.swf"; then
        rm -f "$WORK/pid"
        "$XPROBE" launch --keep "$WORK/pid" --timeout 60000 -- \
            "$BARE" --movie "$SUNNYLEAF_PORTAL_HOST/floor/moviefloor.html?movie=movie.swf" \
            >/dev/null 2>>"$WORK/bare.err" </dev/null || true
        CLIENTPID=$(cat "$WORK/pid" 2>/dev/null || true)
        sleep 5
        treepss "$CLIENTPID" >>"$WORK/pss.bare"
        shot "floor.$r"
        gone "$CLIENTPID"
    fi
}

# ---- frame pacing: a movie whose every frame has a shade of its own, opened
# as a file (the client plays its argument) at the client's normal size, and
# the same movie in a bare Ruffle player filling the bare web window, made the
# movie area's size. framewatch logs each change of one pixel in the middle of the
# movie; bench_pacing counts the frames shown in PACEWINDOW seconds from the
# first frame PACESETTLE seconds into the movie, and the longest gap.
PACE_RATES="12 24 30"
PACE_AREA=595x516     # the player page's movie area on the 930x700 window
PACE_CLIENT=480,370   # its middle, window-relative
PACE_FLOOR=297,258    # the middle of the bare player, which fills a window of that size
# Start, loading and the settling time ahead of the window, with room to spare.
PACE_WATCH=$((PACESETTLE + PACEWINDOW + 8))
# pacewatch RATE SIDE PID POINT: the figures of one watch, appended to pace.SIDE.RATE
pacewatch() {
    if [ -z "$3" ]; then
        echo "started=0" >>"$WORK/pace.$2.$1"
        return 0
    fi
    "$FRAMEWATCH" --pid "$3" --point "$4" --secs "$PACE_WATCH" >"$WORK/pacelog.$2.$1.$r" 2>/dev/null || true
    "$PACING" --rate "$1" --settle "$PACESETTLE" --window "$PACEWINDOW" <"$WORK/pacelog.$2.$1.$r" \
        >>"$WORK/pace.$2.$1"
}
pacinground() {
    local rate
    for rate in $PACE_RATES; do
        rm -f "$WORK/pid"
        "$XPROBE" launch --keep "$WORK/pid" --timeout 60000 -- \
            "$BARE" --size "$PACE_AREA" --movie "$SUNNYLEAF_PORTAL_HOST/floor/moviefloor.html?movie=pacing-$rate.swf" \
            >/dev/null 2>>"$WORK/bare.err" </dev/null || true
        CLIENTPID=$(cat "$WORK/pid" 2>/dev/null || true)
        pacewatch "$rate" bare "$CLIENTPID" "$PACE_FLOOR"
        gone "$CLIENTPID"

        rm -f "$WORK/home/demo/userinfo.db" "$WORK/pid"
        SUNNYLEAF_HOME="$WORK/home/demo" "$XPROBE" launch --keep "$WORK/pid" --timeout 90000 -- "$APP" \
            "$WORK/pacing/pacing-$rate.swf" >/dev/null 2>>"$WORK/client.err" </dev/null || true
        CLIENTPID=$(cat "$WORK/pid" 2>/dev/null || true)
        pacewatch "$rate" client "$CLIENTPID" "$PACE_CLIENT"
        shot "pacing.$rate.$r"
        quit >/dev/null
    done
}

started=$(date +%s)
for r in $(seq "$ROUNDS"); do
    say "round $r of $ROUNDS"
    [ "$ONLY" = pacing ] || round "$r"
    [ "$ONLY" = clicks ] || pacinground "$r"
done

# ---- the table
# A figure of a section that did not run (ONLY) is "-".
m() { if [ -f "$WORK/$1" ]; then median <"$WORK/$1"; else echo -; fi; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-" || b == "-" || b + 0 == 0) print "-"; else printf "%.2fx", a / b }'; }
# verdict VALUE LIMIT: PASS when VALUE <= LIMIT
verdict() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-" || b == "-") print "-"; else print (a + 0 <= b + 0 ? "PASS" : "MISS") }'; }
row() { # figure floor today ratio goal verdict
    printf '%-56s | %-26s | %-10s | %-6s | %-13s | %s\n' "$@"
}
times() { awk -v a="$1" -v f="$2" 'BEGIN { if (a == "-") print "-"; else printf "%.1f", a * f }'; }
# pacetable: the frame pacing rows. A side's figure is the median of its
# rounds; a round whose watch did not see the whole window counts nothing.
pacefigure() { # SIDE RATE KEY
    grep -s 'complete=1' "$WORK/pace.$1.$2" | sed -n "s/.* $3=\([0-9.]*\).*/\1/p" | median
}
pacetable() {
    local rate bf bg bl cf cg cl
    echo
    echo "perf: frame pacing, $ROUNDS rounds, medians; $PACEWINDOW s from ${PACESETTLE} s into each movie"
    row "figure" "floor, same run" "today" "ratio" "goal" "verdict"
    for rate in $PACE_RATES; do
        bf=$(pacefigure bare "$rate" ofrate); bg=$(pacefigure bare "$rate" maxgap); bl=$(pacefigure bare "$rate" late)
        cf=$(pacefigure client "$rate" ofrate); cg=$(pacefigure client "$rate" maxgap)
        cl=$(pacefigure client "$rate" late)
        row "movie pacing, $rate fps: frames shown / rate, longest gap" "bare $bf, gap $bg ($bl)" \
            "$cf, gap $cg ($cl)" \
            "$(ratio "$cf" "$bf")" ">= 0.98, gap <= 2" \
            "$(awk -v f="$cf" -v g="$cg" 'BEGIN { if (f == "-" || g == "-") print "-"; else print (f + 0 >= 0.98 && g + 0 <= 2 ? "PASS" : "MISS") }')"
    done
    echo "pacing floor: the same movie in one Ruffle player with the client's settings, filling the bare"
    echo "web window made the size of the client's movie area; gaps are in the movie's frame times, and"
    echo "in brackets how many were longer than two."
}
if [ "$ONLY" = pacing ]; then
    pacetable
    exit 0
fi

demomap=$(m map.demo); baremap=$(m map.bare); bigmap=$(m map.big)
echo
echo "perf: $ROUNDS rounds, medians ($MAPS window maps a round for each start); big category $bigcount rows, middle one $midcount; $(($(date +%s) - started)) s"
row "figure" "floor, same run" "today" "ratio" "goal" "verdict"
row "window mapped, demo catalogue" "bare web window $baremap ms" "$demomap ms" "$(ratio "$demomap" "$baremap")" \
    "<= 1.5x floor" "$(verdict "$demomap" "$(times "$baremap" 1.5)")"
row "window mapped, $ROWS rows" "demo $demomap ms" "$bigmap ms" "$(ratio "$bigmap" "$demomap")" \
    "<= 1.1x demo" "$(verdict "$bigmap" "$(times "$demomap" 1.1)")"
demorss=$(m rss.demo); bigrss=$(m rss.big)
row "peak RSS of the main process, $ROWS rows" "demo $demorss MB" "$bigrss MB" "$(ratio "$bigrss" "$demorss")" \
    "<= 1.1x demo" "$(verdict "$bigrss" "$(times "$demorss" 1.1)")"
demorss=$(m rssclick.demo); bigrss=$(m rssclick.big)
row "  the same after two tile clicks" "demo $demorss MB" "$bigrss MB" "$(ratio "$bigrss" "$demorss")" \
    "<= 1.2x demo" "$(verdict "$bigrss" "$(times "$demorss" 1.2)")"
democlick=$(m click.demo); bigclick=$(m click.big)
row "tile click, $bigcount rows: longest GUI block" "demo $democlick ms" "$bigclick ms" "$(ratio "$bigclick" "$democlick")" \
    "<= 16 ms" "$(verdict "$bigclick" 16)"
democlick2=$(m click2.demo); bigclick2=$(m click2.big)
row "  the tile again, replacing that playlist" "demo $democlick2 ms" "$bigclick2 ms" "$(ratio "$bigclick2" "$democlick2")" \
    "<= 100 ms" "$(verdict "$bigclick2" 100)"
demoquit=$(m quit.demo); bigquit=$(m quit.big)
row "  then quit with that playlist" "demo $demoquit ms" "$bigquit ms" "$(ratio "$bigquit" "$demoquit")" \
    "<= 150 ms" "$(verdict "$bigquit" 150)"
demoremap=$(m remap.demo); bigremap=$(m remap.big)
row "  then the next start, window mapped" "demo $demoremap ms" "$bigremap ms" "$(ratio "$bigremap" "$demoremap")" \
    "<= 1.1x demo" "$(verdict "$bigremap" "$(times "$demoremap" 1.1)")"
midclick=$(m click.mid)
row "tile click, $midcount rows: longest GUI block" "demo $democlick ms" "$midclick ms" "$(ratio "$midclick" "$democlick")" \
    "<= 50 ms" "$(verdict "$midclick" 50)"
for cat in demo big; do
    e=$(m "empty.$cat"); t=$(m "turn.$cat")
    # Nine numbered buttons, the chosen one kept in the middle: each step
    # past the ninth page moves four pages on.
    deep=$((DEEP > 0 ? 4 * DEEP + 5 : 1))
    what=$([ "$cat" = demo ] && echo "demo, page 1-2" || echo "$bigcount rows, page $deep-$((deep + 1))")
    row "page turn, longest GUI block ($what)" "empty-spot click $e ms" "$t ms" "$(ratio "$t" "$e")" \
        "<= 16 ms" "$(verdict "$t" 16)"
done
load=$(m load.bare); paint=$(m paint.bare); first=$(m movie.first); later=$(m movie.later)
row "first movie, click to first frame" "page load $load ms" "$first ms" "$(ratio "$first" "$load")" \
    "<= 1.5x floor" "$(verdict "$first" "$(times "$load" 1.5)")"
row "later movie, click to first frame" "click to page $paint ms" "$later ms" "$(ratio "$later" "$paint")" \
    "<= 150 ms" "$(verdict "$later" 150)"
idle=$(m cpu.bare); paused=$(m cpu.paused)
row "CPU while a movie is paused (whole tree)" "bare idle $idle %" "$paused %" "-" "<= 1 %" "$(verdict "$paused" 1)"
for page in category featured; do
    c=$(m "cpu.$page")
    row "CPU idle on the $page page (whole tree)" "bare idle $idle %" "$c %" "-" "<= 0.5 %" "$(verdict "$c" 0.5)"
done
pss=$(m pss.playing); barepss=$(m pss.bare)
row "PSS of the process tree while playing" "bare movie window $barepss MB" "$pss MB" "$(ratio "$pss" "$barepss")" \
    "<= 200 MB" "$(verdict "$pss" 200)"
echo "floors: a bare window holding one web view with a plain page (start-up, idle CPU, a click"
echo "that loads a plain page into a fresh view); the same program started and quit once its page"
echo "has loaded (page load); the demo catalogue; a click on an empty spot of the same page."
echo "PSS floor: that window showing the client's first movie through Ruffle, with the client's"
echo "engine options and player settings: what any Ruffle player in this web engine holds."
[ "$ONLY" = clicks ] || pacetable
