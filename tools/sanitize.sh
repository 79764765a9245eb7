#!/usr/bin/env bash
# Builds the whole test suite with AddressSanitizer and UndefinedBehaviorSanitizer
# (g++, like the normal build) and runs it through CTest. Exits non-zero when a
# test fails or a sanitizer reports anything, also from a child process that
# a test starts.
#
#   tools/sanitize.sh [ctest arguments, e.g. -R tst_store]
#
# Leak detection is on: Qt's offscreen platform leaks nothing that LeakSanitizer
# reports. Environment:
#   TREVALIN_ASAN_BUILD  build folder (default: build-asan in the repository)
#   TREVALIN_LEAKS=0     turn leak detection off (e.g. under a platform plugin that leaks)
#   TREVALIN_SANITIZE_UI=OFF  leave out the windows, the command line and their tests
#                        (CI on two cores: all other tests, reliability ones included)
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
build="${TREVALIN_ASAN_BUILD:-$repo/build-asan}"

. "$repo/tools/packages.sh"
install_packages cmake ninja-build g++ libasan8 libubsan1 qt6-base-dev qt6-base-dev-tools qt6-svg-dev \
    libqt6svg6 libsimdjson-dev libarchive-dev libgl-dev fonts-dejavu-core

# -O1, as AddressSanitizer recommends: at -O0 the reliability tests (kills,
# 100 MB files) run past their time limits; assertions stay on (Debug).
flags="-O1 -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTREVALIN_HARDENING=OFF \
    -DTREVALIN_BUILD_UI="${TREVALIN_SANITIZE_UI:-ON}" \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$build" --parallel "$(nproc)"

# Reports go to files as well as failing the process, so a report from a
# child process (the crash driver, a second instance) is not lost.
logs="$build/sanitizer-logs"
rm -rf "$logs"
mkdir -p "$logs"
leaks="${TREVALIN_LEAKS:-1}"
export ASAN_OPTIONS="detect_leaks=$leaks:abort_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:log_path=$logs/asan"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$logs/ubsan"

status=0
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 900 "$@" || status=$?

if compgen -G "$logs/*" >/dev/null; then
    echo "Sanitizer reports:"
    for report in "$logs"/*; do
        echo "== $report"
        head -60 "$report"
    done
    status=1
fi
if [[ $status -eq 0 ]]; then
    echo "Sanitizer run clean."
fi
exit $status
