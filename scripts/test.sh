#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest on a virtual
# display: once from the normal build, once from a build with AddressSanitizer and
# UndefinedBehaviorSanitizer; beside the second, the Debian package is built,
# installed, run for a new user and purged (scripts/packagetest.sh), and the fuzz
# targets run on a fixed number of inputs each (scripts/fuzz.sh).
# The sanitizer tree and the fuzz targets build in the background, at a lower
# priority, while the normal tests run: those wait on
# timers, hosts and the web engine for much of their time, and the compiler takes
# the cores they leave.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_packages
install_npm
build

ASAN_BUILD=${SUNNYLEAF_ASAN_BUILD_DIR:-$BUILD-asan}

export QTWEBENGINE_DISABLE_SANDBOX=1
export QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu
export QT_LOGGING_RULES="qt.webenginecontext.info=false"
# Tests must not touch the user's own settings.
export XDG_CONFIG_HOME="$BUILD/test-home/config"
export XDG_DATA_HOME="$BUILD/test-home/data"
export XDG_RUNTIME_DIR="$BUILD/test-home/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

status=0

say "building with AddressSanitizer and UndefinedBehaviorSanitizer in $ASAN_BUILD, and the fuzz targets, in the background"
# Without -Werror: the instrumentation makes GCC see array-bounds faults in Qt's
# own headers that are not there. Warnings are held to zero by the normal build.
cmake -S "$ROOT" -B "$ASAN_BUILD" -G Ninja -DSUNNYLEAF_WERROR=OFF -DSUNNYLEAF_SANITIZE=ON -DSUNNYLEAF_UNITY=ON >/dev/null
BACKGROUND_LOG="$ASAN_BUILD/background-build.log"
# A process group of its own, so that an early exit stops all of it.
setsid bash -c 'nice -n 10 cmake --build "$1" -j"$(nproc)" && SUNNYLEAF_FUZZ_NO_INSTALL=1 nice -n 10 bash "$2/scripts/fuzz.sh" --build-only' \
    background-build "$ASAN_BUILD" "$ROOT" >"$BACKGROUND_LOG" 2>&1 &
background=$!
trap 'kill -- -$background 2>/dev/null || true' EXIT

say "running the tests (ctest under xvfb-run)"
(cd "$BUILD" && xvfb-run -a -s "-screen 0 1280x800x24" ctest --output-on-failure -j"$(nproc)" "$@") || status=1

say "waiting for the sanitizer build and the fuzz targets"
if ! wait $background; then
    tail -n 100 "$BACKGROUND_LOG"
    die "the background build failed (all of it in $BACKGROUND_LOG)"
fi
trap - EXIT

# The package check runs its client as a user of its own on a display of its
# own, so it cannot meet the tests' programs; it waits on apt, the hosts and the
# movie for most of its time, which the sanitizer tests leave cores for.
# The fuzzers run on a fixed number of inputs, at the lowest priority, once
# the package check is over: its client must show a moving movie within a
# bound, so it gets the cores the tests leave first; the fuzzers take them
# after it, and whatever they still need after the tests.
say "running the tests of the sanitizer build, and beside them the package check (build, lint, install, run for a new user, purge), then the fuzzers"
PACKAGE_LOG="$ASAN_BUILD/packagetest.log"
PACKAGE_STATUS="$ASAN_BUILD/packagetest.status"
FUZZ_LOG="$ASAN_BUILD/fuzz.log"
rm -f "$PACKAGE_STATUS"
# A process group of its own, so that an early exit stops all of it.
setsid bash -c 'nice -n 5 bash "$1/scripts/packagetest.sh" >"$2" 2>&1; echo $? >"$3"
    SUNNYLEAF_FUZZ_NO_INSTALL=1 SUNNYLEAF_MAIN_BUILT=1 exec nice -n 19 bash "$1/scripts/fuzz.sh" >"$4" 2>&1' \
    beside "$ROOT" "$PACKAGE_LOG" "$PACKAGE_STATUS" "$FUZZ_LOG" &
beside=$!
trap 'kill -- -$beside 2>/dev/null || true' EXIT
# Qt WebEngine's own code frees some memory with a delete of another form than
# the new that made it (inside libQt6WebEngineCore, not ours): that one check is
# off. Leaks are not looked for: Qt and the engine keep process-wide objects
# until exit by design.
export ASAN_OPTIONS="new_delete_type_mismatch=0:detect_leaks=0:abort_on_error=0:halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
(cd "$ASAN_BUILD" && xvfb-run -a -s "-screen 0 1280x800x24" ctest --output-on-failure -j"$(nproc)" "$@") || status=1

# Their logs are indented, so that their own steps do not read as the test command's.
fuzzstatus=0
wait $beside || fuzzstatus=1
trap - EXIT
say "the package check's output ($PACKAGE_LOG)"
sed 's/^/    /' "$PACKAGE_LOG"
if [ "$(cat "$PACKAGE_STATUS" 2>/dev/null)" != 0 ]; then
    printf '\033[1;31mxx\033[0m the package check failed\n' >&2
    status=1
fi

say "fuzzing the movie preparation and the report decoder ($FUZZ_LOG)"
sed 's/^/    /' "$FUZZ_LOG"
if [ $fuzzstatus != 0 ]; then
    printf '\033[1;31mxx\033[0m the fuzzing failed\n' >&2
    status=1
fi

exit $status
