#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer on) and runs each one for a while, starting from a
# copy of its seed corpus. Fails when any target crashes.
#
#   tools/fuzz.sh [seconds per target] [target ...]
#   tools/fuzz.sh --build-only [target ...]
#
# Seconds default to 60; targets default to all of them. Environment:
#   TREVALIN_FUZZ_BUILD  build folder (default: build-fuzz in the repository)
#   TREVALIN_FUZZ_JOBS   targets run side by side (default: one per processor)
# A crashing input is saved as <build>/artifacts/<target>/crash-*; once fixed,
# copy it into tests/fuzz/corpus/<target>/ so it stays a regression test.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
build_only=false
seconds="${1:-60}"
[[ $seconds == --build-only ]] && build_only=true
shift || true
all_targets=(parsedatamarkdown parseconfigurationmarkdown decodecopycatalog extractjsonblock roundtrip readimport mergepeerlog)
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=("${all_targets[@]}")
build="${TREVALIN_FUZZ_BUILD:-$repo/build-fuzz}"
# A fuzzer keeps one processor busy; more side by side than processors gains nothing.
jobs="${TREVALIN_FUZZ_JOBS:-$(nproc)}"

# clang 14 and its libFuzzer runtime come from Debian 12, like the rest of the build.
. "$repo/tools/packages.sh"
install_packages clang-14 libclang-rt-14-dev cmake ninja-build qt6-base-dev libsimdjson-dev libarchive-dev

flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -gline-tables-only"
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DTREVALIN_FUZZ=ON -DTREVALIN_HARDENING=OFF -DTREVALIN_BUILD_UI=OFF -DTREVALIN_BUILD_TESTS=ON >/dev/null
cmake --build "$build" --target "${targets[@]/#/fuzz_}"
$build_only && exit 0

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:symbolize=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

run_one() {
    local target="$1"
    local work="$build/corpus/$target" artifacts="$build/artifacts/$target/" log="$build/logs/$target.log"
    mkdir -p "$work" "$artifacts" "$(dirname "$log")"
    # The working corpus grows between runs; the seeds are merged in every time.
    cp -n "$repo/tests/fuzz/corpus/$target/"* "$work/" 2>/dev/null || true
    local status=0
    "$build/tests/fuzz/fuzz_$target" "$work" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
        -max_len=65536 -dict="$repo/tests/fuzz/trevalin.dict" -artifact_prefix="$artifacts" \
        -print_final_stats=1 >"$log" 2>&1 || status=$?
    local execs
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    if [[ $status -ne 0 ]]; then
        printf '%-28s %6ss  %12s executions  CRASHED (exit %s), see %s\n' "$target" "$seconds" "${execs:-?}" "$status" "$log"
        return 1
    fi
    printf '%-28s %6ss  %12s executions  no crash\n' "$target" "$seconds" "${execs:-?}"
}

echo "Fuzzing ${#targets[@]} target(s) for ${seconds}s each, $jobs side by side"
failed=0
pids=()
for target in "${targets[@]}"; do
    run_one "$target" &
    pids+=($!)
    if [[ ${#pids[@]} -ge $jobs ]]; then
        wait "${pids[0]}" || failed=1
        pids=("${pids[@]:1}")
    fi
done
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
exit $failed
