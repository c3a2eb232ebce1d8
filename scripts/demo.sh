#!/usr/bin/env bash
# Installs what is missing, builds, generates the demo world, lays out the
# program folder, starts the demo hosts and runs the client against them.
# Closing the client stops the hosts.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_packages
install_npm
build

DEMO="$BUILD/demo"
WORLD="$DEMO/world"
PROGRAM="$DEMO/program"
GEN="$BUILD/tools/gencontent/gencontent"
DEVHOST="$BUILD/tools/devhost/devhost"
VERSION=$(cache_value SUNNYLEAF_VERSION)

# The generator and the client are Qt programs, which want a runtime folder
# of the user's own (a root shell or a plain ssh session has none).
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    export XDG_RUNTIME_DIR="$DEMO/runtime"
    mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
fi

if [ ! -f "$WORLD/.done" ] || [ "$GEN" -nt "$WORLD/.done" ]; then
    say "generating the demo world in $WORLD"
    "$GEN" --out "$WORLD" --version "$VERSION"
    touch "$WORLD/.done"
else
    say "demo world: up to date ($WORLD)"
fi
# The update host names the running version unless another is asked for
# (SUNNYLEAF_OFFER_UPDATE=1.0.0.1); either way it serves this build's program,
# signed by the build folder's release key.
OFFER=${SUNNYLEAF_OFFER_UPDATE:-$VERSION}
say "update host offers version $OFFER"
"$GEN" --out "$WORLD" --offer-update "$OFFER" >/dev/null

# What an installer lays out: the program with its trailer, the placeholder
# movie, the catalogue, the player files and the empty folders.
say "laying out the program folder $PROGRAM"
mkdir -p "$PROGRAM/cache" "$PROGRAM/download/儿歌" "$PROGRAM/download/故事" "$PROGRAM/download/游戏"
copy_if_changed() { cmp -s "$1" "$2" || cp -f "$1" "$2"; }
copy_if_changed "$BUILD/app/sunnyleaf" "$PROGRAM/sunnyleaf"
copy_if_changed "$WORLD/waitlogo.swf" "$PROGRAM/waitlogo.swf"
# The client swaps in newer catalogues itself; only a fresh world replaces it.
if [ ! -f "$PROGRAM/Data.db" ] || [ "$WORLD/.done" -nt "$PROGRAM/Data.db" ]; then
    cp -f "$WORLD/Data.db" "$PROGRAM/Data.db"
fi
mkdir -p "$PROGRAM/ruffle"
for f in "$ROOT"/node_modules/@ruffle-rs/ruffle/*; do
    copy_if_changed "$f" "$PROGRAM/ruffle/$(basename "$f")"
done

if [ ! -f "$PROGRAM/.registered" ] || [ "$PROGRAM/sunnyleaf" -nt "$PROGRAM/.registered" ]; then
    say "install registration: sunnyleaf setup"
    "$PROGRAM/sunnyleaf" setup
    touch "$PROGRAM/.registered"
fi

port_of() { local url; url=$(cache_value "$1"); echo "${url##*:}"; }
say "starting the demo hosts (log: $DEMO/devhost.log, reports: $DEMO/stats.log)"
"$DEVHOST" --root "$WORLD/hosts" \
    --portal "$(port_of SUNNYLEAF_PORTAL_HOST)" --resource "$(port_of SUNNYLEAF_RESOURCE_HOST)" \
    --image "$(port_of SUNNYLEAF_IMAGE_HOST)" --update "$(port_of SUNNYLEAF_UPDATE_HOST)" \
    --log "$DEMO/devhost.log" --stats "$DEMO/stats.log" > "$DEMO/devhost.out" &
HOSTPID=$!
trap 'say "stopping the demo hosts"; kill "$HOSTPID" 2>/dev/null || true; wait "$HOSTPID" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
    grep -qx ready "$DEMO/devhost.out" 2>/dev/null && break
    kill -0 "$HOSTPID" 2>/dev/null || die "the demo hosts did not start (see $DEMO/devhost.log)"
    sleep 0.1
done
grep -qx ready "$DEMO/devhost.out" || die "the demo hosts did not get ready"
set -a
# shellcheck disable=SC1090
source <(grep '^SUNNYLEAF_' "$DEMO/devhost.out")
set +a
sed 's/^/    /' < <(grep '^SUNNYLEAF_' "$DEMO/devhost.out")

[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:---disable-gpu}"
export QT_LOGGING_RULES="${QT_LOGGING_RULES:-qt.webenginecontext.info=false}"
say "starting the client: $PROGRAM/sunnyleaf"

# A self-update ends the client and starts the new program on its own: the
# hosts (and the virtual display) stay up while that one runs.
running_program() {
    local exe
    for exe in /proc/[0-9]*/exe; do
        [ "$(readlink "$exe" 2>/dev/null)" = "$PROGRAM/sunnyleaf" ] && return 0
    done
    return 1
}
run_client() {
    local status=0
    # The swap ends the client with SIGKILL by design; the shell's own
    # "Killed" line for it goes nowhere, the client's output stays.
    { "$PROGRAM/sunnyleaf" "$@" 2>&3 3>&-; } 3>&2 2>/dev/null || status=$?
    if [ "$status" = 137 ]; then
        # Killed by the swap, which starts the new program about a second later.
        for _ in $(seq 100); do running_program && break; sleep 0.1; done
        running_program && say "the updated program runs; the hosts stay up until it quits"
    fi
    while running_program; do
        sleep 1
    done
}
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    say "no display found: running the client on a virtual display (xvfb-run)"
    # The display lives as long as the client and whatever updated program
    # follows it.
    xvfb-run -a -s "-screen 0 1280x800x24" \
        bash -c "$(declare -f say running_program run_client); PROGRAM=\"\$1\"; shift; run_client \"\$@\"" \
        run_client "$PROGRAM" "$@"
else
    run_client "$@"
fi
