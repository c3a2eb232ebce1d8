#!/usr/bin/env bash
# Lays the program out for the current user, or takes it away again, the way
# an installer would, touching only the user's own folders:
#   <data>/sunnyleaf/            the program folder (program with its trailer,
#                                waitlogo.swf, Data.db, ruffle/, cache/, download/*)
#   <data>/applications/sunnyleaf.desktop                the desktop menu entry
#   <data>/icons/hicolor/64x64/apps/sunnyleaf.png        its icon
# where <data> is $XDG_DATA_HOME or ~/.local/share. The program folder keeps a
# list of what was installed; uninstall removes exactly that (and the
# program's thumbnail cache), never the downloads or the user's library, then
# takes the program's start entry and SWF default out and clears the two
# settings that say they are on ("autorun", "linkswf").
#
#   userinstall.sh install --program FILE --world DIR --ruffle DIR --icon FILE
#   userinstall.sh uninstall
set -euo pipefail

die() { printf 'userinstall: %s\n' "$*" >&2; exit 1; }

[ -n "${HOME:-}" ] && [ "${HOME:0:1}" = / ] || die "HOME is not an absolute folder"
# Relative XDG folders are not the user's: the base directory rules ignore them.
DATA=${XDG_DATA_HOME:-}
[ "${DATA:0:1}" = / ] || DATA="$HOME/.local/share"
CONFIG=${XDG_CONFIG_HOME:-}
[ "${CONFIG:0:1}" = / ] || CONFIG="$HOME/.config"

APPDIR="$DATA/sunnyleaf"
ENTRY="$DATA/applications/sunnyleaf.desktop"
ICON="$DATA/icons/hicolor/64x64/apps/sunnyleaf.png"
MANIFEST="$APPDIR/.installed"
DOWNLOADS=(download/儿歌 download/故事 download/游戏)

# The Exec argument for a path: quoted; " ` $ \ escaped inside the quotes,
# backslashes doubled once more for the string value, % doubled. The program
# writes the same text (platform/desktopfiles.cpp).
execargument() {
    local path=$1 out
    case "$path" in *[[:cntrl:]]*) return 1 ;; esac
    out=$(printf '%s' "$path" | sed -e 's/\\/\\\\\\\\/g' -e 's/["`$]/\\\\&/g' -e 's/%/%%/g')
    printf '"%s"' "$out"
}

applicationentry() {
    printf '[Desktop Entry]\nType=Application\nName=阳光叶儿歌播放器\nComment=儿歌、故事、动画和益智游戏\n'
    printf 'Exec=%s %%f\nIcon=sunnyleaf\nTerminal=false\nCategories=AudioVideo;Education;\n' "$1"
    printf 'MimeType=application/x-shockwave-flash;\n'
}

# Copies through a temporary name and a rename, so a reader never sees half a file.
place() {
    local from=$1 to=$2
    mkdir -p "$(dirname "$to")"
    cp -f "$from" "$to.part"
    mv -f "$to.part" "$to"
}

# Rewrites FILE through COMMAND... (reading the file, writing its new text)
# into a new file beside it renamed over the name: a link there is replaced,
# never written through, and the user's permissions stay.
rewrite() {
    local file=$1 new
    shift
    new=$(mktemp "$file.XXXXXX")
    if "$@" < "$file" > "$new" && chmod --reference="$file" "$new" 2>/dev/null; then
        mv -f "$new" "$file"
    else
        rm -f "$new"
        return 1
    fi
}

install() {
    local program="" world="" ruffle="" icon=""
    while [ $# -gt 0 ]; do
        case "$1" in
            --program) program=$2; shift 2 ;;
            --world) world=$2; shift 2 ;;
            --ruffle) ruffle=$2; shift 2 ;;
            --icon) icon=$2; shift 2 ;;
            *) die "unknown option $1" ;;
        esac
    done
    [ -x "$program" ] || die "no program at '$program'"
    [ -f "$world/waitlogo.swf" ] && [ -f "$world/Data.db" ] || die "no waitlogo.swf and Data.db in '$world'"
    [ -f "$ruffle/ruffle.js" ] || die "no ruffle.js in '$ruffle'"
    [ -f "$icon" ] || die "no icon at '$icon'"
    local exec
    exec=$(execargument "$APPDIR/sunnyleaf") || die "the program folder $APPDIR cannot be named in a desktop entry"

    local first=no
    [ -f "$MANIFEST" ] || first=yes
    local list
    list=$(mktemp)
    trap 'rm -f "$list"' RETURN

    mkdir -p "$APPDIR"
    place "$program" "$APPDIR/sunnyleaf"
    chmod 755 "$APPDIR/sunnyleaf"
    place "$world/waitlogo.swf" "$APPDIR/waitlogo.swf"
    # The client swaps newer catalogues in itself: an installed one stays.
    [ -f "$APPDIR/Data.db" ] || place "$world/Data.db" "$APPDIR/Data.db"
    printf '%s\n' sunnyleaf waitlogo.swf Data.db >> "$list"
    local f
    for f in "$ruffle"/*; do
        [ -f "$f" ] || continue
        place "$f" "$APPDIR/ruffle/$(basename "$f")"
        printf 'ruffle/%s\n' "$(basename "$f")" >> "$list"
    done
    mkdir -p "$APPDIR/cache"
    for f in "${DOWNLOADS[@]}"; do mkdir -p "$APPDIR/$f"; done

    local entry
    entry=$(mktemp)
    applicationentry "$exec" > "$entry"
    place "$entry" "$ENTRY"
    rm -f "$entry"
    place "$icon" "$ICON"

    # The list is written last, so a broken install is simply installed again.
    printf '%s\n' "$ENTRY" "$ICON" >> "$list"
    place "$list" "$MANIFEST"

    if [ "$first" = yes ]; then
        (cd "$APPDIR" && ./sunnyleaf setup) || die "the install registration (sunnyleaf setup) failed"
    fi
    command -v update-desktop-database >/dev/null 2>&1 && update-desktop-database "$DATA/applications" 2>/dev/null || true
    printf 'installed in %s\n' "$APPDIR"
}

uninstall() {
    [ -f "$MANIFEST" ] || die "nothing installed in $APPDIR"
    local line
    while IFS= read -r line; do
        case "$line" in
            "$ENTRY"|"$ICON") rm -f "$line" ;;
            /*|*..*|'') ;; # only names inside the program folder, nothing else
            *) rm -f "$APPDIR/$line" ;;
        esac
    done < "$MANIFEST"
    rmdir "$APPDIR/ruffle" 2>/dev/null || true
    # Thumbnails and the first-run marker: the program's own cache.
    rm -rf "$APPDIR/cache"
    # The settings' start entry and SWF default point at a program that is gone.
    local autostart="$CONFIG/autostart/sunnyleaf.desktop"
    if [ -f "$autostart" ] && grep -qxF "Exec=$(execargument "$APPDIR/sunnyleaf")" "$autostart"; then
        rm -f "$autostart"
    fi
    local mimeapps="$CONFIG/mimeapps.list"
    if [ -f "$mimeapps" ] && grep -q '^application/x-shockwave-flash=sunnyleaf\.desktop;' "$mimeapps"; then
        rewrite "$mimeapps" sed '/^application\/x-shockwave-flash=sunnyleaf\.desktop;$/d; s/^\(application\/x-shockwave-flash=\)sunnyleaf\.desktop;/\1/' \
            || printf 'userinstall: %s could not be rewritten\n' "$mimeapps" >&2
    fi
    # The settings would still show both ticked. The start entry's setting
    # stays while another program's entry is still there.
    local settings="$CONFIG/oakmirror/soft.conf" keys=linkswf
    [ -e "$autostart" ] || keys="autorun|linkswf"
    if [ -f "$settings" ] && [ ! -L "$settings" ] && grep -qE "^($keys)=true\$" "$settings"; then
        rewrite "$settings" sed -E "s/^($keys)=true\$/\\1=false/" \
            || printf 'userinstall: %s could not be rewritten\n' "$settings" >&2
    fi
    rm -f "$MANIFEST"
    # Downloads, the user's library and anything the user put here stay.
    for line in "${DOWNLOADS[@]}" download; do rmdir "$APPDIR/$line" 2>/dev/null || true; done
    rmdir "$APPDIR" 2>/dev/null || true
    printf 'uninstalled from %s\n' "$APPDIR"
}

case "${1:-}" in
    install) shift; install "$@" ;;
    uninstall) uninstall ;;
    *) die "usage: userinstall.sh install --program FILE --world DIR --ruffle DIR --icon FILE | uninstall" ;;
esac
