#!/usr/bin/env bash
# The running client as a screen reader sees it over AT-SPI: every control
# that shows has a name. Runs inside a session bus of its own
# (dbus-run-session) on the test display; the client runs under a file name
# of its own against hosts on loopback ports.
# Usage: tst_atspi.sh PROGRAM DEVHOST RUFFLE-DIR
set -euo pipefail

PROGRAM=$1
DEVHOST=$2
RUFFLE=$3
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(mktemp -d)
PIDS=()
cleanup() {
    for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$ROOT"
}
trap cleanup EXIT

[ -n "${DISPLAY:-}" ] || { echo "SKIP: no display"; exit 0; }
[ -f "$RUFFLE/ruffle.js" ] || { echo "FAIL: no Ruffle in $RUFFLE"; exit 1; }

# Hosts with nothing to serve: pages and pictures fail fast, the window stays.
mkdir -p "$ROOT/hosts/portal" "$ROOT/hosts/resource" "$ROOT/hosts/image" "$ROOT/hosts/update"
"$DEVHOST" --root "$ROOT/hosts" --portal 0 --resource 0 --image 0 --update 0 \
    --log "$ROOT/devhost.log" > "$ROOT/devhost.out" &
PIDS+=($!)
for _ in $(seq 100); do grep -qx ready "$ROOT/devhost.out" 2>/dev/null && break; sleep 0.1; done
grep -qx ready "$ROOT/devhost.out" || { echo "FAIL: the hosts did not start"; exit 1; }
set -a
source <(grep '^SUNNYLEAF_' "$ROOT/devhost.out")
set +a

# A program folder with a small catalogue: songs, stories, games.
APPDIR="$ROOT/program"
mkdir -p "$APPDIR/cache" "$APPDIR/download/儿歌" "$APPDIR/download/故事" "$APPDIR/download/游戏"
NAME="sunnyleaf-atspi-$$"
cp "$PROGRAM" "$APPDIR/$NAME"
{
    echo "create table directory (dir integer, cat integer, name text, head text);"
    echo "create table data (dir integer, cat integer, name text, point integer, time text, url text, pic text, path text);"
    echo "insert into directory values (5, 1, '', 'sunnyleafhead'), (6, 2, '', 'tonghuahead'), (12, 3, '', 'yizhihead');"
    for i in $(seq 1 25); do
        echo "insert into data values (5, 1, '儿歌 $i', $i, '2020-01-$(printf %02d $(( (i % 28) + 1 )))', '/swf/5/$i.swf', '/pic/5/$i.png', '');"
        echo "insert into data values (6, 2, '故事 $i', $((100 + i)), '2020-02-01', '/swf/6/$i.swf', '/pic/6/$i.png', '');"
        echo "insert into data values (12, 3, '游戏 $i', $((200 + i)), '2020-03-01', '/swf/12/$i.swf', '/pic/12/$i.png', '');"
    done
} | sqlite3 "$APPDIR/Data.db"

export SUNNYLEAF_HOME="$APPDIR" SUNNYLEAF_RUFFLE_DIR="$RUFFLE"
export XDG_CONFIG_HOME="$ROOT/config" XDG_DATA_HOME="$ROOT/data" XDG_RUNTIME_DIR="$ROOT/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0
export QTWEBENGINE_DISABLE_SANDBOX=1 QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu
export QT_LOGGING_RULES="qt.webenginecontext.info=false"

# The accessibility bus, and its registry as a child of ours, so both end
# with the test.
/usr/libexec/at-spi-bus-launcher --launch-immediately &
LAUNCHER=$!
for _ in $(seq 50); do
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1 && break
    sleep 0.1
done
/usr/libexec/at-spi2-registryd --use-gnome-session=false >/dev/null 2>&1 &
PIDS+=($!)
PIDS+=($LAUNCHER)

"$APPDIR/$NAME" > "$ROOT/client.log" 2>&1 &
CLIENT=$!
PIDS+=($CLIENT)

status=0
/usr/bin/python3 "$HERE/atspi_walk.py" "$NAME" || status=1
# An orderly end, as a logout would ask.
kill -TERM "$CLIENT" 2>/dev/null || true
for _ in $(seq 100); do kill -0 "$CLIENT" 2>/dev/null || break; sleep 0.1; done
if [ $status -ne 0 ]; then
    echo "--- client log"; tail -n 30 "$ROOT/client.log"
fi
exit $status
