#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest on a virtual display.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_packages
install_npm
build

say "running the tests (ctest under xvfb-run)"
cd "$BUILD"
export QTWEBENGINE_DISABLE_SANDBOX=1
export QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu
export QT_LOGGING_RULES="qt.webenginecontext.info=false"
# Tests must not touch the user's own settings.
export XDG_CONFIG_HOME="$BUILD/test-home/config"
export XDG_DATA_HOME="$BUILD/test-home/data"
export XDG_RUNTIME_DIR="$BUILD/test-home/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
exec xvfb-run -a -s "-screen 0 1280x800x24" ctest --output-on-failure -j"$(nproc)" "$@"
