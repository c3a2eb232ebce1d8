#!/usr/bin/env bash
# Installs the client for the current user so that it appears in the desktop's
# menu: installs what is missing, builds, makes the demo catalogue, then lays
# out the program folder under ~/.local/share/sunnyleaf (scripts/userinstall.sh).
#   bash scripts/install.sh              install (or update) for this user
#   bash scripts/install.sh --uninstall  remove it again; downloads stay
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

if [ "${1:-}" = --uninstall ]; then
    exec bash "$ROOT/scripts/userinstall.sh" uninstall
fi

install_packages
install_npm
build

WORLD="$BUILD/demo/world"
GEN="$BUILD/tools/gencontent/gencontent"
if [ ! -f "$WORLD/.done" ] || [ "$GEN" -nt "$WORLD/.done" ]; then
    say "generating the catalogue and the placeholder movie in $WORLD"
    "$GEN" --out "$WORLD" --version "$(cache_value SUNNYLEAF_VERSION)"
    touch "$WORLD/.done"
fi

bash "$ROOT/scripts/userinstall.sh" install --program "$BUILD/app/sunnyleaf" --world "$WORLD" \
    --ruffle "$ROOT/node_modules/@ruffle-rs/ruffle" --icon "$ROOT/res/listicon/heart.png"
