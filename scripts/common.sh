# Shared by the two set-up commands: install what is missing, then build.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${SUNNYLEAF_BUILD_DIR:-$ROOT/build}

say() { printf '\033[1;34m==>\033[0m %s\n' "$*"; }
die() { printf '\033[1;31mxx\033[0m %s\n' "$*" >&2; exit 1; }

as_root() {
    if [ "$(id -u)" = 0 ]; then
        "$@"
    elif command -v sudo >/dev/null 2>&1; then
        sudo "$@"
    else
        die "installing needs root or sudo: $*"
    fi
}

# Debian 12 packages: toolchain (lld links faster than the default linker), Qt 6, audio (GStreamer's headers keep tracks on
# their host), test display, content tools, fonts,
# zlib for movies, xz for test movies, clang and its libFuzzer runtime for fuzzing,
# dbus for the file manager test, the accessibility bus and its Python client for
# the screen reader's view of the running client, curl for the download benchmark,
# OpenSSL 3 for the release signature (the library checks it, the command makes the
# build's demo key), the X libraries the benchmarks' window probe builds with,
# the Debian package's tools and lints (scripts/package.sh).
PACKAGES=(
    build-essential cmake ninja-build ccache pkg-config lld
    qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6svg6 qt6-svg-dev
    qt6-webengine-dev qt6-webengine-dev-tools libqt6webenginecore6-bin qt6-webchannel-dev
    qt6-multimedia-dev qt6-tools-dev qt6-l10n-tools libgl-dev libxkbcommon-dev
    gstreamer1.0-plugins-base gstreamer1.0-plugins-good libgstreamer1.0-dev
    xvfb xauth xdotool openbox trayer imagemagick
    lame espeak-ng sox sqlite3 libsqlite3-dev fonts-noto-cjk
    zlib1g-dev xz-utils liblzma-dev libssl-dev openssl
    clang libclang-rt-14-dev
    dbus at-spi2-core python3-pyatspi curl libx11-dev libxtst-dev libxdamage-dev
    dpkg-dev lintian appstream desktop-file-utils
)

install_packages() {
    local missing=() p
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        say "installing Debian packages: ${missing[*]}"
        as_root apt-get update -q
        # dpkg syncs every file it unpacks, one by one: on a fresh machine that is
        # most of the install's time. Unsafe I/O leaves the syncing to the file
        # system, as Debian's own installer and container images do.
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
            -o Dpkg::Options::=--force-unsafe-io "${missing[@]}"
    else
        say "Debian packages: all present"
    fi
}

install_npm() {
    # The Ruffle player comes from the npm registry, pinned by the committed lock file.
    # Without the npm client (Debian's brings some 330 packages of its own) the
    # lock file's tarballs are fetched and checked against its hashes directly.
    local marker="$ROOT/node_modules/.package-lock.json"
    if [ -f "$marker" ] && [ ! "$ROOT/package-lock.json" -nt "$marker" ]; then
        say "npm modules: up to date"
    elif command -v npm >/dev/null 2>&1; then
        say "installing npm modules (npm ci)"
        (cd "$ROOT" && npm ci --no-audit --no-fund)
    else
        say "installing npm modules from the registry, checked against package-lock.json"
        python3 "$ROOT/scripts/npmfetch.py" "$ROOT"
    fi
}

build() {
    say "configuring and building in $BUILD"
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DSUNNYLEAF_WERROR=ON >/dev/null
    cmake --build "$BUILD" -j"$(nproc)"
}

# A value of the build's CMake cache, e.g. cache_value SUNNYLEAF_VERSION
cache_value() {
    sed -n "s/^$1:[A-Z]*=//p" "$BUILD/CMakeCache.txt"
}
