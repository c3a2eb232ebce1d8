#!/usr/bin/env bash
# Installs into a temporary home (with a space in its path) and uninstalls
# again: the layout, the menu entry and icon, one registration run, nothing
# written outside the user's folders, downloads kept.
set -euo pipefail

SRC=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
SCRIPT="$SRC/scripts/userinstall.sh"
ROOT=$(mktemp -d)
trap 'rm -rf "$ROOT"' EXIT

fail() { printf 'FAIL: %s\n' "$*" >&2; exit 1; }
check() { local what=$1; shift; "$@" || fail "$what"; }

# What the installer is given: a stand-in program that notes its registration
# runs, the catalogue, the placeholder movie, the player files and the icon.
GIVEN="$ROOT/given"
mkdir -p "$GIVEN/world" "$GIVEN/ruffle"
cat > "$GIVEN/sunnyleaf" <<'PROGRAM'
#!/bin/sh
echo "$* in $(pwd)" >> "$HOME/registrations.log"
PROGRAM
chmod +x "$GIVEN/sunnyleaf"
printf 'SQLite format 3\0catalogue' > "$GIVEN/world/Data.db"
printf 'FWS' > "$GIVEN/world/waitlogo.swf"
printf 'player' > "$GIVEN/ruffle/ruffle.js"
printf 'core' > "$GIVEN/ruffle/core.ruffle.1.js"
cp "$SRC/res/listicon/heart.png" "$GIVEN/icon.png"
ARGS=(--program "$GIVEN/sunnyleaf" --world "$GIVEN/world" --ruffle "$GIVEN/ruffle" --icon "$GIVEN/icon.png")

export HOME="$ROOT/home of a user"
mkdir -p "$HOME"
unset XDG_DATA_HOME XDG_CONFIG_HOME
# Everything outside HOME must stay as it is.
OUTSIDE_BEFORE=$(find "$ROOT" -path "$HOME" -prune -o -print | sort | md5sum)

# --- install into the default folders
bash "$SCRIPT" install "${ARGS[@]}" > /dev/null
APP="$HOME/.local/share/sunnyleaf"
for f in sunnyleaf waitlogo.swf Data.db ruffle/ruffle.js ruffle/core.ruffle.1.js; do
    check "installed $f" test -f "$APP/$f"
done
check "program is executable" test -x "$APP/sunnyleaf"
for d in cache download/儿歌 download/故事 download/游戏; do
    check "folder $d" test -d "$APP/$d"
done
check "icon" cmp -s "$GIVEN/icon.png" "$HOME/.local/share/icons/hicolor/64x64/apps/sunnyleaf.png"
ENTRY="$HOME/.local/share/applications/sunnyleaf.desktop"
EXPECTED="[Desktop Entry]
Type=Application
Name=阳光叶儿歌播放器
Comment=儿歌、故事、动画和益智游戏
Exec=\"$APP/sunnyleaf\" %f
Icon=sunnyleaf
Terminal=false
Categories=AudioVideo;Education;
MimeType=application/x-shockwave-flash;"
check "desktop entry, Exec quoted for the space" test "$(cat "$ENTRY")" = "$EXPECTED"
check "one registration run, in the program folder" test "$(cat "$HOME/registrations.log")" = "setup in $APP"
check "no temporary files" test -z "$(find "$HOME" -name '*.part')"
if command -v desktop-file-validate >/dev/null 2>&1; then
    desktop-file-validate "$ENTRY" || fail "desktop-file-validate"
fi

# --- a second install updates and does not register again
bash "$SCRIPT" install "${ARGS[@]}" > /dev/null
check "still one registration run" test "$(wc -l < "$HOME/registrations.log")" -eq 1

# --- what the user and the program made meanwhile
printf 'song' > "$APP/download/儿歌/小星星.swf"
printf 'library' > "$APP/userinfo.db"
printf 'thumb' > "$APP/cache/1.jpg"
: > "$APP/cache/sunnyleaf.txt"
mkdir -p "$HOME/.config/autostart"
printf '[Desktop Entry]\nType=Application\nExec="%s"\nHidden=false\n' "$APP/sunnyleaf" > "$HOME/.config/autostart/sunnyleaf.desktop"
printf '[Default Applications]\ntext/plain=editor.desktop;\napplication/x-shockwave-flash=sunnyleaf.desktop;\n' > "$HOME/.config/mimeapps.list"
mkdir -p "$HOME/.config/oakmirror"
SETTINGS="$HOME/.config/oakmirror/soft.conf"
printf '[General]\nautorun=true\ndownthread=5\nlinkswf=true\nquitmode=true\nupdatecheck=true\n' > "$SETTINGS"
chmod 600 "$SETTINGS"

# --- uninstall
bash "$SCRIPT" uninstall > /dev/null
for f in sunnyleaf waitlogo.swf Data.db ruffle cache download/故事 download/游戏 .installed; do
    check "removed $f" test ! -e "$APP/$f"
done
check "entry removed" test ! -e "$ENTRY"
check "icon removed" test ! -e "$HOME/.local/share/icons/hicolor/64x64/apps/sunnyleaf.png"
check "download kept" test "$(cat "$APP/download/儿歌/小星星.swf")" = song
check "library kept" test -f "$APP/userinfo.db"
check "autostart entry of the program removed" test ! -e "$HOME/.config/autostart/sunnyleaf.desktop"
check "SWF default taken out, others kept" test "$(cat "$HOME/.config/mimeapps.list")" = "[Default Applications]
text/plain=editor.desktop;"
check "start and SWF settings cleared, the others kept" test "$(cat "$SETTINGS")" = "[General]
autorun=false
downthread=5
linkswf=false
quitmode=true
updatecheck=true"
check "settings keep their permissions" test "$(stat -c %a "$SETTINGS")" = 600
check "no temporary files left" test -z "$(find "$HOME/.config" -name '*.*.??????')"
check "nothing outside the home" test "$(find "$ROOT" -path "$HOME" -prune -o -print | sort | md5sum)" = "$OUTSIDE_BEFORE"

# --- an empty program folder goes entirely; XDG_DATA_HOME is followed
export XDG_DATA_HOME="$ROOT/home of a user/data here"
bash "$SCRIPT" install "${ARGS[@]}" > /dev/null
check "installed under XDG_DATA_HOME" test -x "$XDG_DATA_HOME/sunnyleaf/sunnyleaf"
check "entry under XDG_DATA_HOME" grep -qxF "Exec=\"$XDG_DATA_HOME/sunnyleaf/sunnyleaf\" %f" "$XDG_DATA_HOME/applications/sunnyleaf.desktop"
# Another copy's start entry stays, and so does the setting that says so.
printf '[Desktop Entry]\nType=Application\nExec="/opt/other/sunnyleaf"\nHidden=false\n' > "$HOME/.config/autostart/sunnyleaf.desktop"
printf '[General]\nautorun=true\nlinkswf=true\n' > "$SETTINGS"
bash "$SCRIPT" uninstall > /dev/null
check "another program's start entry kept" grep -qxF 'Exec="/opt/other/sunnyleaf"' "$HOME/.config/autostart/sunnyleaf.desktop"
check "its setting kept, the SWF one cleared" test "$(cat "$SETTINGS")" = "[General]
autorun=true
linkswf=false"
rm -f "$HOME/.config/autostart/sunnyleaf.desktop"
check "program folder gone" test ! -e "$XDG_DATA_HOME/sunnyleaf"

# --- a relative XDG_DATA_HOME is not the user's folder
export XDG_DATA_HOME="relative"
(cd "$ROOT" && bash "$SCRIPT" install "${ARGS[@]}" > /dev/null)
check "relative folder ignored" test ! -e "$ROOT/relative"
check "default folder used" test -x "$APP/sunnyleaf"
bash "$SCRIPT" uninstall > /dev/null

# --- uninstall with nothing installed fails and removes nothing
if bash "$SCRIPT" uninstall 2>/dev/null; then fail "uninstall without an install"; fi
check "download still kept" test -f "$APP/download/儿歌/小星星.swf"

echo "PASS: install and uninstall"
