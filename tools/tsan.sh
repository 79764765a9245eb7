#!/usr/bin/env bash
# Builds the tests that run more than one thread (the saving thread, the
# change journal it trims, the sync coordinator and the window around the
# store, the command line and the reliability checks) with ThreadSanitizer
# (g++, like the normal build) and runs them through CTest. Exits non-zero when
# a test fails or ThreadSanitizer reports anything, also from a child process
# that a test starts.
#
#   tools/tsan.sh [test name ...]   (default: every test listed below)
#
# Qt comes uninstrumented from Debian: tools/tsan/suppressions.txt says which
# of Qt's own hand-offs ThreadSanitizer cannot judge, and tools/tsan/vforkclone.cpp
# keeps it checking after a test starts a process. Environment:
#   TREVALIN_TSAN_BUILD  build folder (default: build-tsan in the repository)
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
build="${TREVALIN_TSAN_BUILD:-$repo/build-tsan}"

tests=(
    # the store, its saving thread and journal, sync through the coordinator
    tst_store tst_storejournal tst_storesync tst_import tst_streaks
    tst_changejournal tst_syncfields tst_synclog tst_syncmerge tst_syncstate
    # saving and recovery, the folder guard and the single-instance lock; two of
    # them race a save from a thread of their own
    tst_savesafety tst_recovery tst_confinedfolder tst_singleinstance
    # killed, failing and full saves; hostile files and servers
    tst_crashconsistency tst_durability tst_faultinjection tst_fulldisk tst_hostileinput
    # the windows and the command line over a store
    tst_mainwindow tst_settings tst_onboarding tst_history tst_accessibility
    tst_commandline tst_errortexts
    # the copy refresh every store starts, on Qt's network thread
    tst_remotecopyrefresh
)
[ $# -eq 0 ] || tests=("$@")

. "$repo/tools/packages.sh"
install_packages cmake ninja-build g++ libtsan2 qt6-base-dev qt6-base-dev-tools qt6-svg-dev \
    libqt6svg6 libsimdjson-dev libarchive-dev libgl-dev fonts-dejavu-core strace

# -O1 keeps the reliability tests (kills, 100 MB files) within their time
# limits under the five- to fifteen-fold slowdown; assertions stay on (Debug).
flags="-O1 -g -fsanitize=thread -fno-omit-frame-pointer"
mkdir -p "$build"
clone="$build/vforkclone.o"
g++ -O1 -fPIC -c "$repo/tools/tsan/vforkclone.cpp" -o "$clone"
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTREVALIN_HARDENING=OFF \
    -DTREVALIN_E2E_SYNC=OFF -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread $clone" >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target "${tests[@]}"

# Reports go to files as well as failing the process, so a report from a
# child process (the crash driver, the program the command-line tests start)
# is not lost.
logs="$build/sanitizer-logs"
rm -rf "$logs"
mkdir -p "$logs"
export TSAN_OPTIONS="halt_on_error=1:exitcode=66:second_deadlock_stack=1:history_size=4:suppressions=$repo/tools/tsan/suppressions.txt:log_path=$logs/tsan"

status=0
regex="^($(IFS='|'; echo "${tests[*]}"))\$"
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 900 -R "$regex" || status=$?

if compgen -G "$logs/*" >/dev/null; then
    echo "ThreadSanitizer reports:"
    for report in "$logs"/*; do
        echo "== $report"
        head -80 "$report"
    done
    status=1
fi
if [[ $status -eq 0 ]]; then
    echo "ThreadSanitizer run clean."
fi
exit $status
