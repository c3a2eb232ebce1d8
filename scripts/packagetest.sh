#!/usr/bin/env bash
# The package's check, run by the test command as root (or with sudo): builds
# the package (scripts/package.sh, with its lints), installs it with apt-get,
# starts /usr/bin/sunnyleaf for a new throwaway user on a virtual display of
# its own against the demo hosts on free ports, clicks a song tile and waits
# for the movie to be fetched and to move, checks that the user's data landed
# in ~/.local/share/sunnyleaf and nothing was written under /usr, then purges
# the package and checks that nothing of it is left.
#   SUNNYLEAF_PACKAGE_SHOTS=DIR keeps the screenshots of the window.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# The package is made as the caller, so the build folder stays theirs; only
# installing, the test user and purging need root.
DEB=${SUNNYLEAF_PACKAGE_DEB:-}
if [ -z "$DEB" ]; then
    # Its lines go to our stderr through the descriptor, never by reopening
    # /dev/stderr: when that is a log file, a reopen empties it.
    DEB=$(bash "$ROOT/scripts/package.sh" | {
        last=
        while IFS= read -r line; do
            printf '%s\n' "$line" >&2
            last=$line
        done
        printf '%s' "$last"
    })
fi
[ -f "$DEB" ] || die "no package was made"
if [ "$(id -u)" != 0 ]; then
    exec sudo env SUNNYLEAF_PACKAGE_DEB="$DEB" SUNNYLEAF_BUILD_DIR="$BUILD" \
        SUNNYLEAF_PACKAGE_SHOTS="${SUNNYLEAF_PACKAGE_SHOTS:-}" bash "$0" "$@"
fi
if dpkg-query -W -f='${Status}' sunnyleaf 2>/dev/null | grep -q 'ok installed'; then
    die "a sunnyleaf package is installed already; this check installs and purges its own"
fi

WORK=$(mktemp -d /tmp/sunnyleaf-pkgtest.XXXXXX)
chmod 755 "$WORK"
USERNAME="slpkg$$"
PIDS=()
installed=no
cleanup() {
    local pid
    for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
    if id "$USERNAME" >/dev/null 2>&1; then
        # The client's own helper processes end with it; wait for them, bounded.
        for _ in $(seq 100); do pgrep -u "$USERNAME" >/dev/null || break; sleep 0.1; done
        for pid in $(pgrep -u "$USERNAME"); do kill -9 "$pid" 2>/dev/null || true; done
        userdel "$USERNAME" 2>/dev/null || true
    fi
    [ "$installed" = yes ] && apt-get purge -y -q sunnyleaf >/dev/null 2>&1
    rm -rf "$WORK"
}
trap cleanup EXIT

# Polls COMMAND... every 0.2 s for at most SECONDS.
waitfor() {
    local seconds=$1
    shift
    local end=$((SECONDS + seconds))
    until "$@"; do
        [ $SECONDS -lt $end ] || return 1
        sleep 0.2
    done
}

say "installing $DEB with apt-get"
DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$DEB" >"$WORK/apt.log" 2>&1 \
    || { cat "$WORK/apt.log"; die "apt-get could not install the package"; }
installed=yes
dpkg-query -L sunnyleaf | sort >"$WORK/package-files"
[ -L /usr/bin/sunnyleaf ] && [ -x /usr/bin/sunnyleaf ] || die "no launcher /usr/bin/sunnyleaf"
# What is written under /usr from here on, the program may have written.
touch "$WORK/installed"

say "a new user, $USERNAME, with a home of its own"
useradd --create-home --home-dir "$WORK/home" --shell /bin/sh --user-group "$USERNAME"
USERHOME="$WORK/home"
install -d -m 700 -o "$USERNAME" "$USERHOME/runtime"

# The demo hosts on free ports, without advertisements (the portal's loading
# page says 404), so a tile click goes straight to its movie.
WORLD=$(cache_value SUNNYLEAF_PACKAGE_WORLD)
mkdir -p "$WORK/hosts"
cp -r "$WORLD/hosts/portal" "$WORK/hosts/portal"
printf 'xx404-\n' >"$WORK/hosts/portal/desk/adm/loading.html"
for h in resource image update; do ln -s "$WORLD/hosts/$h" "$WORK/hosts/$h"; done
[ -n "${XDG_RUNTIME_DIR:-}" ] || { export XDG_RUNTIME_DIR="$WORK/root-runtime"; install -d -m 700 "$XDG_RUNTIME_DIR"; }
"$BUILD/tools/devhost/devhost" --root "$WORK/hosts" --portal 0 --resource 0 --image 0 --update 0 \
    --log "$WORK/devhost.log" >"$WORK/devhost.out" 2>&1 &
PIDS+=($!)
waitfor 20 grep -qx ready "$WORK/devhost.out" || die "the demo hosts did not start"

# A display of its own, open to the test user (loopback only: no TCP).
: >"$WORK/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -ac 3>"$WORK/display" >/dev/null 2>&1 &
PIDS+=($!)
waitfor 20 grep -q . "$WORK/display" || die "Xvfb did not start"
export DISPLAY=":$(head -1 "$WORK/display")"

say "starting /usr/bin/sunnyleaf as $USERNAME on $DISPLAY"
# The web engine's sandbox needs user namespaces, which containers often
# refuse; the check is about the package, not the sandbox.
runuser -u "$USERNAME" -- env -i PATH=/usr/bin:/bin HOME="$USERHOME" USER="$USERNAME" LANG=C.UTF-8 \
    DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$USERHOME/runtime" \
    QTWEBENGINE_DISABLE_SANDBOX=1 QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu \
    QT_LOGGING_RULES="qt.webenginecontext.info=false;sunnyleaf.app.info=true" \
    $(grep '^SUNNYLEAF_' "$WORK/devhost.out") \
    /usr/bin/sunnyleaf >"$WORK/client.log" 2>&1 &
CLIENT=$!
PIDS+=($CLIENT)

window() { xdotool search --onlyvisible --class sunnyleaf 2>/dev/null | head -1; }
haswindow() { [ -n "$(window)" ]; }
waitfor 60 haswindow || { cat "$WORK/client.log"; die "the window did not show"; }
WIN=$(window)
say "the window shows ($(xdotool getwindowname "$WIN"))"

# The first start laid out the user's folder and runs in it.
DATA="$USERHOME/.local/share/sunnyleaf"
inplace() { [ -f "$DATA/userinfo.db" ]; }
waitfor 30 inplace || die "no userinfo.db in $DATA"
for f in Data.db waitlogo.swf cache download/儿歌 download/故事 download/游戏; do
    [ -e "$DATA/$f" ] || die "the first start laid out no $DATA/$f"
done
[ "$(stat -c %U "$DATA/Data.db")" = "$USERNAME" ] || die "$DATA/Data.db is not the user's"
[ -f "$USERHOME/.config/vizarar/app.conf" ] || die "the first start did not register the install"

shot() { import -window root "$WORK/$1.png"; }
# The player's area, in screen pixels: a movie that plays changes it.
area() { import -window root -crop 300x300+$((X + 260))+$((Y + 180)) +repage -depth 8 rgb:- | md5sum; }
eval "$(xdotool getwindowgeometry --shell "$WIN")"
# "儿歌" in the title bar opens the songs' first category; then its first tile.
waitfor 60 grep -q ' GET /soft.html ' "$WORK/devhost.log" || die "the featured page was never asked for"
xdotool mousemove --window "$WIN" 357 63 click 1
pictures() { grep -q ' GET /.*\.\(png\|jpg\)' "$WORK/devhost.log"; }
waitfor 30 pictures || die "the category page asked for no thumbnails"
shot category
before=$(area)
xdotool mousemove --window "$WIN" 290 183 click 1
movie() { grep -q ' GET /.*\.swf ' "$WORK/devhost.log"; }
waitfor 30 movie || { cat "$WORK/client.log"; die "the tile's movie was never fetched"; }
moving() {
    local a b
    a=$(area)
    sleep 0.5
    b=$(area)
    [ "$a" != "$before" ] && [ "$a" != "$b" ]
}
waitfor 40 moving || { shot player; cat "$WORK/client.log"; die "the movie does not play (the player's area stands still)"; }
shot player
say "a movie plays: $(grep -o ' GET /[^ ]*\.swf ' "$WORK/devhost.log" | head -1)"
if [ -n "${SUNNYLEAF_PACKAGE_SHOTS:-}" ]; then
    mkdir -p "$SUNNYLEAF_PACKAGE_SHOTS"
    cp "$WORK/category.png" "$WORK/player.png" "$SUNNYLEAF_PACKAGE_SHOTS/"
fi

say "quitting the client"
kill -TERM "$CLIENT"
waitfor 30 bash -c "! kill -0 $CLIENT 2>/dev/null" || die "the client did not quit on SIGTERM"

# Nothing under /usr is the user's or changed in the program's folder. (Other
# changes under /usr meanwhile come from other installs on this machine.)
written=$(find /usr -newer "$WORK/installed" \( -user "$USERNAME" -o -path '/usr/lib/sunnyleaf*' \) 2>/dev/null || true)
[ -z "$written" ] || die "the program wrote under /usr: $written"

say "purging the package"
apt-get purge -y -q sunnyleaf >"$WORK/apt.log" 2>&1 || { cat "$WORK/apt.log"; die "apt-get could not purge the package"; }
installed=no
left=""
while IFS= read -r f; do
    # Shared folders (/usr/share/icons/...) stay; the package's own go.
    [ -d "$f" ] && [ ! -L "$f" ] && continue
    if [ -e "$f" ] || [ -L "$f" ]; then left+="$f "; fi
done <"$WORK/package-files"
[ -z "$left" ] || die "left after the purge: $left"
ours=$(find /usr -name '*sunnyleaf*' 2>/dev/null || true)
[ -z "$ours" ] || die "left under /usr after the purge: $ours"
if grep -rl sunnyleaf /usr/share/applications/mimeinfo.cache >/dev/null 2>&1; then
    die "the desktop database still names the program"
fi
say "the package installs, runs for a new user and purges clean"
