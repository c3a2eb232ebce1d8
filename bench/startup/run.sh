#!/usr/bin/env bash
# Start-up and tile clicks at scale, measured from outside with xprobe:
#   - window mapped: the demo catalogue (the floor), a generated catalogue of
#     ROWS rows with the generator's index on dir, and the same without it;
#   - a song tile click in the biggest category (ROWS rows): the longest GUI
#     stall (a _NET_WM_PING round trip) for the first click and for a second
#     one that replaces the long list, beside the same clicks on the demo;
#   - window mapped with a saved playlist of ROWS rows, beside the demo
#     catalogue with its own small one;
#   - quitting (SIGTERM to the process gone) with that playlist, beside the
#     same with the small one.
# Rounds are interleaved; medians are printed with the ratio to the floor.
# Usage: bench/startup/run.sh [BUILD_DIR] [ROUNDS] [ROWS]
# Needs Xvfb, openbox, sqlite3 and the X11, XTest and XDamage headers; builds
# xprobe from the shared tools.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="${1:-$ROOT/build}"
ROUNDS="${2:-5}"
ROWS="${3:-1000000}"
XPROBE_SRC="${XPROBE_SRC:-$ROOT/../shared/tools/xprobe.c}"
WORK="$(mktemp -d)"
trap 'kill $WMPID $XPID 2>/dev/null || true; rm -rf "$WORK"' EXIT

gcc -O2 -o "$WORK/xprobe" "$XPROBE_SRC" -lX11 -lXtst -lXdamage
XPROBE="$WORK/xprobe"
# A name of its own: another copy of the client running on this machine
# (tests, the demo) would otherwise take the launch over as a second instance.
APP="$WORK/sunnyleaf-startbench"
cp "$BUILD/app/sunnyleaf" "$APP"
GEN="$BUILD/tools/gencontent/gencontent"

"$GEN" --out "$WORK/demo" --catalogue-only >/dev/null
"$GEN" --out "$WORK/big" --catalogue-only --items "$ROWS" >/dev/null
mkdir -p "$WORK/noindex"
cp "$WORK/big/Data.db" "$WORK/noindex/Data.db"
sqlite3 "$WORK/noindex/Data.db" "drop index data_dir_time; drop index data_point;"
# The demo catalogue with a saved playlist of ROWS rows, and with 20.
mkdir -p "$WORK/longlist" "$WORK/shortlist"
for d in longlist shortlist; do cp "$WORK/demo/Data.db" "$WORK/$d/Data.db"; done
savedlist() { # folder rows
    sqlite3 "$WORK/$1/userinfo.db" \
        "CREATE TABLE collect(dir INT,cat INT,name VARCHAR,point INT DEFAULT ( 0 ),time VARCHAR,url VARCHAR,pic VARCHAR);
         CREATE TABLE download(dir INT,cat INT,name VARCHAR,point INT DEFAULT ( 0 ),time VARCHAR,url VARCHAR,pic VARCHAR,path VARCHAR);
         CREATE TABLE playlist(name VARCHAR,url VARCHAR);
         WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < $2)
         INSERT INTO playlist SELECT '儿歌 ' || i, '/swf/5/' || i || '.swf' FROM n;"
    cp "$WORK/$1/userinfo.db" "$WORK/$1/userinfo.saved"
}
savedlist longlist "$ROWS"
savedlist shortlist 20
for d in demo big noindex longlist shortlist; do ln -s "$ROOT/node_modules/@ruffle-rs/ruffle" "$WORK/$d/ruffle"; done

DISPLAYNUM=$((90 + RANDOM % 100))
Xvfb ":$DISPLAYNUM" -screen 0 1280x1024x24 >/dev/null 2>&1 & XPID=$!
sleep 1
export DISPLAY=":$DISPLAYNUM"
openbox --sm-disable >/dev/null 2>&1 & WMPID=$!
sleep 1
export QTWEBENGINE_DISABLE_SANDBOX=1 QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu
export QT_LOGGING_RULES="qt.webenginecontext.info=false"
# Hosts that refuse at once.
for h in SUNNYLEAF_PORTAL_HOST SUNNYLEAF_RESOURCE_HOST SUNNYLEAF_IMAGE_HOST SUNNYLEAF_UPDATE_HOST; do
    export "$h=http://127.0.0.1:9"
done

field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p" | head -1; }
median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }

# The copy before must be gone, or the next launch hands over to it.
settle() { while pgrep -f "$APP" >/dev/null; do sleep 0.2; done; }

mapped() { # folder -> map ms
    settle
    rm -f "$WORK/$1/userinfo.db"
    SUNNYLEAF_HOME="$WORK/$1" "$XPROBE" launch --hold 200 --timeout 60000 -- "$APP" 2>/dev/null | field map
}

withlist() { # folder -> map ms, with its saved playlist
    settle
    cp "$WORK/$1/userinfo.saved" "$WORK/$1/userinfo.db"
    SUNNYLEAF_HOME="$WORK/$1" "$XPROBE" launch --hold 200 --timeout 60000 -- "$APP" 2>/dev/null | field map
}

quitting() { # folder -> ms from SIGTERM to the process gone, its saved playlist restored first
    settle
    cp "$WORK/$1/userinfo.saved" "$WORK/$1/userinfo.db"
    rm -f "$WORK/pid"
    SUNNYLEAF_HOME="$WORK/$1" "$XPROBE" launch --keep "$WORK/pid" --timeout 60000 -- "$APP" >/dev/null 2>&1 </dev/null
    sleep 8 # the playlist is restored and the window is idle
    local pid start end
    pid=$(cat "$WORK/pid")
    start=$(date +%s%N)
    kill -TERM "$pid"
    while kill -0 "$pid" 2>/dev/null; do sleep 0.01; done
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}

clicks() { # folder -> "first second" longest stalls in ms
    settle
    rm -f "$WORK/$1/userinfo.db"
    rm -f "$WORK/pid"
    SUNNYLEAF_HOME="$WORK/$1" "$XPROBE" launch --keep "$WORK/pid" --timeout 60000 -- "$APP" >/dev/null 2>&1 </dev/null
    sleep 8 # the pages are in and the window is idle
    # The songs tool (its first category is the big one), then its first tile;
    # window-relative spots of the 930x700 window.
    local out
    out=$("$XPROBE" ping --pid "$(cat "$WORK/pid")" --idle 300 \
        --click 357,63,1500 --click 290,183,8000 --click 357,63,1500 --click 290,183,8000 2>/dev/null)
    kill "$(cat "$WORK/pid")" 2>/dev/null || true
    sleep 1
    echo "$(echo "$out" | grep '^click 1' | field maxrtt) $(echo "$out" | grep '^click 3' | field maxrtt)"
}

: >"$WORK/m.demo"; : >"$WORK/m.big"; : >"$WORK/m.noindex"
for _ in $(seq "$ROUNDS"); do
    for d in demo big noindex; do mapped "$d" >>"$WORK/m.$d"; done
done
: >"$WORK/m.longlist"; : >"$WORK/m.shortlist"; : >"$WORK/q.longlist"; : >"$WORK/q.shortlist"
for _ in $(seq "$ROUNDS"); do
    for d in shortlist longlist; do withlist "$d" >>"$WORK/m.$d"; done
done
for _ in $(seq 3); do
    for d in shortlist longlist; do quitting "$d" >>"$WORK/q.$d"; done
done
: >"$WORK/c.demo"; : >"$WORK/c.big"
for _ in $(seq 2); do
    for d in demo big; do clicks "$d" >>"$WORK/c.$d"; done
done

floor=$(median <"$WORK/m.demo")
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
printf '%-46s %9s   %s\n' "figure ($ROUNDS rounds, medians)" "ms" "floor, same run"
for d in big noindex; do
    v=$(median <"$WORK/m.$d")
    printf "%-46s %9.1f   demo catalogue %.1f ms (%sx)\n" "window mapped, $ROWS rows$([ "$d" = noindex ] && echo ", no dir index")" "$v" "$floor" "$(ratio "$v" "$floor")"
done
for n in 1 2; do
    f=$(cut -d' ' -f$n "$WORK/c.demo" | median)
    v=$(cut -d' ' -f$n "$WORK/c.big" | median)
    what=$([ "$n" = 1 ] && echo "first" || echo "second")
    printf '%-46s %9.1f   demo catalogue %.1f ms\n' "tile click, $what, longest GUI stall" "$v" "$f"
done
v=$(median <"$WORK/m.longlist"); f=$(median <"$WORK/m.shortlist")
printf "%-46s %9.1f   20 saved rows %.1f ms (%sx)\n" "window mapped, $ROWS saved playlist rows" "$v" "$f" "$(ratio "$v" "$f")"
v=$(median <"$WORK/q.longlist"); f=$(median <"$WORK/q.shortlist")
printf "%-46s %9.1f   20 saved rows %.1f ms\n" "quit (SIGTERM to gone), $ROWS rows" "$v" "$f"
