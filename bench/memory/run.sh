#!/usr/bin/env bash
# Memory of the whole process tree and the movie start times of the real
# client under X, with their floors measured in the same run:
#   - PSS of the client and every web engine process (by role) idle on the
#     featured page and while a movie plays after the advertisement;
#   - first movie, tile click to its first frame on screen, and a later movie
#     (the next button with the movie paused), beside a plain page load into
#     a fresh web view (bench_pageload);
#   - CPU of the tree while the movie plays (% of one core, 5 s);
#   - window mapped, beside the same figure of BASELINE when one is given.
# PSS splits the pages of the engine's libraries among every process that
# maps them, other programs' included; the private memory beside it does not
# move with what else runs. Movie times come from the pixels of the player area (xprobe pixwatch) with
# the advertisement off, so nothing but the movie stands between click and
# frame; memory is taken with the advertisement on, as the demo serves it.
#
# Usage: DISPLAY=:N bench/memory/run.sh [PROGRAM [BASELINE]]
# The display needs a window manager (openbox). Run scripts/demo.sh once first
# (or generate build/demo/world); build the bench_pageload and devhost
# targets. ROUNDS (default 3) launches per program, interleaved; SETTLE
# (default 10) seconds after start before the idle sample. VERBOSE=1 prints
# every sample.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
. "$ROOT/bench/proctree.sh"
BUILD=${SUNNYLEAF_BUILD_DIR:-$ROOT/build}
CLIENT=${1:-$BUILD/app/sunnyleaf}
BASELINE=${2:-}
WORLD=$BUILD/demo/world
ROUNDS=${ROUNDS:-3}
SETTLE=${SETTLE:-10}
XPROBE_SRC=${XPROBE_SRC:-$ROOT/../shared/tools/xprobe.c}

die() { echo "memory: $*" >&2; exit 1; }
[ -n "${DISPLAY:-}" ] || die "no DISPLAY"
[ -x "$CLIENT" ] || die "no client at $CLIENT"
[ -z "$BASELINE" ] || [ -x "$BASELINE" ] || die "no baseline at $BASELINE"
[ -f "$WORLD/Data.db" ] || die "no demo world: run scripts/demo.sh once"
[ -x "$BUILD/bench/memory/bench_pageload" ] || die "build the bench_pageload target"

WORK=$(mktemp -d)
XPROBE=$WORK/xprobe
gcc -O2 -o "$XPROBE" "$XPROBE_SRC" -lX11 -lXtst -lXdamage || die "cannot build xprobe from $XPROBE_SRC"

PIDS=()
cleanup() {
    for p in "${PIDS[@]}"; do kill -- "-$p" 2>/dev/null || kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

# Two sets of hosts: the demo's, and the same with the advertisement off (its
# loading page answers "404-").
mkdir -p "$WORK/noads/portal/desk/adm"
for d in image resource update; do ln -s "$WORLD/hosts/$d" "$WORK/noads/$d"; done
cp -r "$WORLD/hosts/portal/." "$WORK/noads/portal/"
echo '<html><body>404-</body></html>' > "$WORK/noads/portal/desk/adm/loading.html"
hosts() { # root name
    "$BUILD/tools/devhost/devhost" --root "$1" --log "$WORK/$2.log" > "$WORK/$2.out" &
    PIDS+=($!)
    for _ in $(seq 100); do grep -qx ready "$WORK/$2.out" 2>/dev/null && break; sleep 0.1; done
    grep -qx ready "$WORK/$2.out" || die "the $2 hosts did not start"
}
hosts "$WORLD/hosts" ads
hosts "$WORK/noads" noads

export TMPDIR=$WORK XDG_RUNTIME_DIR=$WORK/runtime XDG_CONFIG_HOME=$WORK/config XDG_DATA_HOME=$WORK/data
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:---disable-gpu}"
export QT_LOGGING_RULES="qt.webenginecontext.info=false"

# A program folder per client, under a name of its own, so a client running
# elsewhere is not taken for a first instance.
install() { # name binary
    local dir=$WORK/$1
    mkdir -p "$dir/cache" "$dir/download/儿歌" "$dir/download/故事" "$dir/download/游戏"
    cp "$2" "$dir/sunnyleaf-$1"
    cp "$WORLD/Data.db" "$WORLD/waitlogo.swf" "$dir/"
    ln -s "$ROOT/node_modules/@ruffle-rs/ruffle" "$dir/ruffle"
}
install new "$CLIENT"
NAMES=(new)
if [ -n "$BASELINE" ]; then install base "$BASELINE"; NAMES+=(base); fi

# Window-relative places on the client's fixed layout.
NAV_SONGS=357,63   # "儿歌" in the title bar
TILE=290,183       # its first tile
PAUSE=247,648      # the player's pause and next buttons
NEXT=333,648
AREA=450,350,300,250  # inside the player area

# "role pss-kB uss-kB" for PID and every process below it: the client, the engine's
# zygotes, the renderers they fork, utility processes.
treepss() {
    declare -A parent=()
    local p pp
    while read -r p pp; do parent[$p]=$pp; done < <(ps -e -o pid=,ppid=)
    for p in $(proctree "$1"); do
        local kb role
        # PSS and private (USS) kB.
        kb=$(awk '/^Pss:/ { p = $2 } /^Private_(Clean|Dirty):/ { u += $2 } END { if (p != "") print p, u }' \
            "/proc/$p/smaps_rollup" 2>/dev/null) || continue
        [ -n "$kb" ] || continue
        if [ "$p" = "$1" ]; then role=main
        elif [ "${parent[$p]}" != "$1" ] && [ "${parent[${parent[$p]}]:-}" = "$1" ] \
             && tr '\0' ' ' < "/proc/${parent[$p]}/cmdline" | grep -q -- '--type=zygote'; then role=renderer
        else role=$(tr '\0' ' ' < "/proc/$p/cmdline" | grep -o -- '--type=[a-z-]*' | head -1 | cut -d= -f2)
        fi
        echo "${role:-other} $kb"
    done
}

# "total main renderers(count) rest private" in MB: PSS, and the tree's
# private memory, which does not depend on what else runs on the machine.
summary() {
    awk '{ t += $2; u += $3; if ($1 == "main") m += $2; else if ($1 == "renderer") { r += $2; n++ } else o += $2 }
         END { printf "%.0f %.0f %.0f %d %.0f %.0f\n", t / 1024, m / 1024, r / 1024, n, o / 1024, u / 1024 }'
}

# ms from the click to the first frame drawn in the player area: the first
# picture that is neither black nor white after the area changed. With
# AFTERBLACK, only after the area went black first (the player page shown).
firstframe() { # file afterblack
    awk -v needblack="$2" '$1 != "c" { next }
        !seen { seen = 1; next }
        { mean = $4 + 0 }
        needblack && !black { if (mean < 2) black = 1; next }
        mean > 2 && mean < 253 { print $2; found = 1; exit }
        END { if (!found) print "-" }' "$1"
}

# CPU of PID's tree over 5 s, in % of one core.
cpu() { proctreecpu "$1" 5 "$WORK"; }

settle() { # name: the copy before must be gone, or the next launch hands over to it
    while pgrep -f "$WORK/$1/sunnyleaf-$1" >/dev/null; do sleep 0.2; done
}

launch() { # name hosts -> pid in $WORK/pid, map ms on stdout
    settle "$1"
    rm -f "$WORK/$1/userinfo.db" "$WORK/pid"
    # To a file: the client left running keeps a pipe open.
    env $(grep '^SUNNYLEAF_' "$WORK/$2.out") "$XPROBE" launch --keep "$WORK/pid" --timeout 60000 \
        -- "$WORK/$1/sunnyleaf-$1" > "$WORK/launch.txt" 2>/dev/null </dev/null
    sed -n 's/.*map=\([0-9.]*\).*/\1/p' "$WORK/launch.txt"
}

quit() { kill -- "-$1" 2>/dev/null || kill "$1" 2>/dev/null || true; }

click() { "$XPROBE" ping --pid "$1" --idle 100 --click "$2,${3:-1000}" >/dev/null 2>&1; }

memoryround() { # name
    local app
    launch "$1" ads >> "$WORK/$1.map"
    app=$(cat "$WORK/pid")
    sleep "$SETTLE"
    treepss "$app" > "$WORK/tree"
    summary < "$WORK/tree" >> "$WORK/$1.idle"
    [ -z "${VERBOSE:-}" ] || { echo "$1 idle:"; sort "$WORK/tree"; }
    click "$app" "$NAV_SONGS" 1500
    click "$app" "$TILE" 500
    # The advertisement counts down six seconds before the movie.
    sleep 11
    treepss "$app" > "$WORK/tree"
    summary < "$WORK/tree" >> "$WORK/$1.play"
    [ -z "${VERBOSE:-}" ] || { echo "$1 playing:"; sort "$WORK/tree"; }
    cpu "$app" >> "$WORK/$1.cpu"
    quit "$app"
}

movieround() { # name
    local app
    launch "$1" noads >> "$WORK/$1.map"
    app=$(cat "$WORK/pid")
    sleep "$SETTLE"
    click "$app" "$NAV_SONGS" 1500
    "$XPROBE" pixwatch --pid "$app" --click "$TILE" --rect "$AREA" --secs 5 > "$WORK/first.txt"
    firstframe "$WORK/first.txt" 1 >> "$WORK/$1.first"
    sleep 1
    click "$app" "$PAUSE" 1000
    "$XPROBE" pixwatch --pid "$app" --click "$NEXT" --rect "$AREA" --secs 3 > "$WORK/later.txt"
    firstframe "$WORK/later.txt" 0 >> "$WORK/$1.later"
    [ -z "${VERBOSE:-}" ] || { echo "$1 first:"; head -5 "$WORK/first.txt"; echo "$1 later:"; head -4 "$WORK/later.txt"; }
    quit "$app"
}

floorround() {
    rm -f "$WORK/pid"
    "$XPROBE" launch --keep "$WORK/pid" -- "$BUILD/bench/memory/bench_pageload" > /dev/null 2>&1 </dev/null
    local app
    app=$(cat "$WORK/pid")
    sleep 3
    "$XPROBE" pixwatch --pid "$app" --click 100,400 --rect "$AREA" --secs 3 > "$WORK/floor.txt"
    firstframe "$WORK/floor.txt" 0 >> "$WORK/floor"
    quit "$app"
    # Bounded: a process left to init may stay a zombie here.
    for _ in $(seq 30); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
}

for r in $(seq "$ROUNDS"); do
    echo "round $r of $ROUNDS" >&2
    floorround
    for n in "${NAMES[@]}"; do
        memoryround "$n"
        movieround "$n"
    done
done

median() { # column
    awk -v c="$1" '$c != "-" { print $c }' | sort -n \
        | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else print v[int((NR + 1) / 2)] }'
}
range() { # column
    awk -v c="$1" '$c != "-" { print $c }' | sort -n | awk 'NR == 1 { a = $1 } { b = $1 } END { printf "%s-%s", a, b }'
}

FLOOR=$(median 1 < "$WORK/floor")
echo
printf '%-44s %14s %14s   %s\n' "figure (medians of $ROUNDS rounds)" "new" "${BASELINE:+baseline}" "floor, same run"
row() { # label file column unit [floor]
    local b="" f=${5:-}
    [ -n "$BASELINE" ] && b="$(median "$3" < "$WORK/base.$2") $4"
    printf '%-44s %14s %14s   %s\n' "$1" "$(median "$3" < "$WORK/new.$2") $4" "$b" "$f"
}
row "PSS of the tree, idle on the featured page" idle 1 MB
row "  the client process" idle 2 MB
row "  renderers" idle 3 MB
row "  renderer processes" idle 4 ""
row "  zygotes and utilities" idle 5 MB
row "  private memory (USS) of the tree" idle 6 MB
row "PSS of the tree, a movie playing" play 1 MB
row "  the client process" play 2 MB
row "  renderers" play 3 MB
row "  renderer processes" play 4 ""
row "  zygotes and utilities" play 5 MB
row "  private memory (USS) of the tree" play 6 MB
row "CPU of the tree, a movie playing" cpu 1 "%"
row "first movie, click to first frame" first 1 ms "page load $FLOOR ms"
row "later movie, click to first frame" later 1 ms "page load $FLOOR ms"
row "window mapped" map 1 ms
echo "(page load: a plain page into a fresh web view, bench_pageload; ranges:"
echo " first $(range 1 < "$WORK/new.first") ms, later $(range 1 < "$WORK/new.later") ms," \
     "playing $(range 1 < "$WORK/new.play") MB, page load $(range 1 < "$WORK/floor") ms)"
