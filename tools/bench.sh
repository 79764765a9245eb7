#!/usr/bin/env bash
# Builds Trevalin's benchmark in release mode and prints its table.
#   tools/bench.sh [benchmark options]      e.g. --million --repeat-scale 2
# TREVALIN_BUILD_JOBS limits the parallel build (default: every processor).
# Installs what is missing from Debian's packages, configures build-bench/ (or
# $TREVALIN_BENCH_BUILD_DIR) with -DTREVALIN_BUILD_BENCH=ON, and runs the
# benchmark offscreen with its files in build-bench/bench-data (the same disk
# as the checkout: a tmpfs would flatter every fsync).
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh

BUILD_DIR=${TREVALIN_BENCH_BUILD_DIR:-build-bench}
PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6
    libsimdjson-dev libarchive-dev libsqlite3-dev libgl-dev fonts-dejavu-core)

install_packages "${PACKAGES[@]}"

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTREVALIN_BUILD_BENCH=ON \
    -DTREVALIN_BUILD_TESTS=OFF >&2
cmake --build "$BUILD_DIR" --target trevalin_bench --parallel "${TREVALIN_BUILD_JOBS:-$(nproc)}" >&2

echo "Load average before the run: $(cut -d' ' -f1-3 /proc/loadavg)" >&2
# The benchmark runs offscreen on a 4K screen of its own unless QT_QPA_PLATFORM says otherwise.
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 700 "$XDG_RUNTIME_DIR"
exec "$BUILD_DIR/bench/trevalin_bench" --folder "$BUILD_DIR/bench-data" "$@"
