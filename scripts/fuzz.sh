#!/usr/bin/env bash
# Builds the libFuzzer targets under tests/fuzz/ with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer on) and runs each on a fixed number of inputs, about
# a minute of one core of a 2-core machine (FUZZ_RUNS_<target> sets it), for at
# most FUZZ_SECONDS (default 300), the targets side by side. A count, not a time,
# so that the fuzzing is the same however busy the machine is: the test command
# runs them at the lowest priority beside other work. Seeds are made at run time: the demo
# generator's movies and the movie bombs and report bodies of tests/fuzz/makeseeds.
# Fails when a target finds a crash; the input is kept under the fuzz build's
# artifacts/ folder.
#   bash scripts/fuzz.sh [--build-only]
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

BUILD_ONLY=no
[ "${1:-}" = --build-only ] && BUILD_ONLY=yes

FUZZ_SECONDS=${FUZZ_SECONDS:-300}
FUZZ_BUILD=${SUNNYLEAF_FUZZ_BUILD_DIR:-$BUILD-fuzz}

if [ "${SUNNYLEAF_FUZZ_NO_INSTALL:-}" != 1 ]; then
    install_packages
fi

say "building the fuzz targets with clang in $FUZZ_BUILD"
cmake -S "$ROOT/tests/fuzz" -B "$FUZZ_BUILD" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$FUZZ_BUILD" -j"$(nproc)"
[ "$BUILD_ONLY" = no ] || exit 0

# The demo generator comes from the main build. The test command has built it
# already and runs the package's build beside this: a second ninja in the same
# folder at once could spoil its logs.
if [ "${SUNNYLEAF_MAIN_BUILT:-}" != 1 ]; then
    if [ ! -f "$BUILD/CMakeCache.txt" ]; then
        cmake -S "$ROOT" -B "$BUILD" -G Ninja -DSUNNYLEAF_WERROR=ON >/dev/null
    fi
    cmake --build "$BUILD" -j"$(nproc)" --target gencontent >/dev/null
fi

SEEDS="$FUZZ_BUILD/seeds"
say "making seeds in $SEEDS"
rm -rf "$SEEDS"
mkdir -p "$SEEDS"
QT_QPA_PLATFORM=offscreen "$BUILD/tools/gencontent/gencontent" --out "$SEEDS/world" --items 30 >/dev/null
"$FUZZ_BUILD/makeseeds" "$SEEDS"
find "$SEEDS/world" -name '*.swf' -exec cp {} "$SEEDS/swfmovie/" \;
rm -rf "$SEEDS/world"

mkdir -p "$FUZZ_BUILD/artifacts"
# target:largest input:inputs. Movies up to the size of a big demo movie; a
# report body is under 200 bytes. One core runs about 7000 movies and 570000
# report bodies a second.
TARGETS=(swfmovie:131072:${FUZZ_RUNS_swfmovie:-400000} reportbody:1024:${FUZZ_RUNS_reportbody:-32000000})
say "fuzzing ${TARGETS[*]%%:*} side by side, each on its number of inputs or for $FUZZ_SECONDS s"
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true' EXIT
for entry in "${TARGETS[@]}"; do
    IFS=: read -r target maxlen runs <<<"$entry"
    corpus="$FUZZ_BUILD/corpus/$target"
    mkdir -p "$corpus"
    "$FUZZ_BUILD/fuzz_$target" -runs="$runs" -max_total_time="$FUZZ_SECONDS" -rss_limit_mb=2048 \
        -max_len="$maxlen" -timeout=30 -print_final_stats=1 \
        -artifact_prefix="$FUZZ_BUILD/artifacts/$target-" \
        "$corpus" "$SEEDS/$target" >"$FUZZ_BUILD/$target.log" 2>&1 &
    pids+=($!)
done
status=0
for i in "${!TARGETS[@]}"; do
    target=${TARGETS[$i]%%:*}
    log="$FUZZ_BUILD/$target.log"
    if wait "${pids[$i]}"; then
        say "fuzz_$target"
        grep -E '^stat::(number_of_executed_units|average_exec_per_sec|new_units_added|peak_rss_mb)' "$log" || true
    else
        tail -n 60 "$log"
        printf '\033[1;31mxx\033[0m fuzz_%s failed; input kept in %s\n' "$target" "$FUZZ_BUILD/artifacts/" >&2
        status=1
    fi
done
trap - EXIT
exit $status
