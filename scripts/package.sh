#!/usr/bin/env bash
# Builds the Debian package beside the per-user install: installs what is
# missing, builds, makes the demo catalogue the package ships, then
#   <build>/package/sunnyleaf_<version>_amd64.deb
# with CPack, and checks it with lintian, appstreamcli and desktop-file-validate.
#   bash scripts/package.sh            build and check the package
#   sudo apt-get install ./build/package/sunnyleaf_*_amd64.deb
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_packages
install_npm
build

# Directories and files of the package get the usual modes whatever the
# caller's umask.
umask 022

VERSION=$(cache_value SUNNYLEAF_VERSION)
# A release names itself in the changelog (and the metainfo takes its date).
logged=$(dpkg-parsechangelog -l "$ROOT/packaging/changelog" -S Version)
[ "$logged" = "$VERSION" ] || die "packaging/changelog's newest entry is $logged, the build's version $VERSION"
WORLD=$(cache_value SUNNYLEAF_PACKAGE_WORLD)
GEN="$BUILD/tools/gencontent/gencontent"
if [ ! -f "$WORLD/.done" ] || [ "$GEN" -nt "$WORLD/.done" ]; then
    say "generating the catalogue and the placeholder movie in $WORLD"
    [ -n "${XDG_RUNTIME_DIR:-}" ] || { export XDG_RUNTIME_DIR="$BUILD/package/runtime"; mkdir -p "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"; }
    "$GEN" --out "$WORLD" --version "$VERSION"
    touch "$WORLD/.done"
fi

say "building the package's files"
cmake --build "$BUILD" --target packagefiles
DEB="$BUILD/package/sunnyleaf_${VERSION}_amd64.deb"
rm -f "$DEB"
say "making $DEB (cpack)"
(cd "$BUILD" && cpack -G DEB --config CPackConfig.cmake >/dev/null) || die "cpack failed"
[ -f "$DEB" ] || die "cpack made no $DEB"

say "checking the package"
status=0
# Errors fail; the warnings that stay are explained in the README.
lintian --fail-on error "$DEB" || status=1
CHECK=$(mktemp -d)
trap 'rm -rf "$CHECK"' EXIT
dpkg-deb -x "$DEB" "$CHECK"
appstreamcli validate --no-net "$CHECK"/usr/share/metainfo/*.metainfo.xml || status=1
desktop-file-validate "$CHECK/usr/share/applications/sunnyleaf.desktop" || status=1
[ "$status" = 0 ] || die "the package's checks failed"
printf '%s\n' "$DEB"
