#!/usr/bin/env bash
# Builds the Debian package of Trevalin in release mode and prints its path.
#   tools/package.sh     installs what is missing, builds in build-package/, runs
#                        cpack, checks the package (lintian among the checks) and
#                        prints the path of the .deb
# Install the result with: sudo apt-get install ./build-package/trevalin_<version>_<arch>.deb
# Build output goes to standard error, so `deb=$(tools/package.sh)` gets the path alone.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh

BUILD_DIR=${TREVALIN_PACKAGE_DIR:-build-package}
# dpkg-dev and file: CPack's dependency scan (dpkg-shlibdeps); desktop-file-utils,
# appstream and lintian: the validators of the package check.
PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6
    libsimdjson-dev libarchive-dev libgl-dev dpkg-dev file desktop-file-utils appstream lintian)

{
    install_packages "${PACKAGES[@]}"
    cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DTREVALIN_BUILD_UI=ON -DTREVALIN_BUILD_TESTS=OFF \
        -DTREVALIN_ZSH_COMPLETION_DIR=share/zsh/vendor-completions
    cmake --build "$BUILD_DIR" --parallel "$(nproc)"
    # A package left from an earlier version would make the result ambiguous.
    rm -f "$BUILD_DIR"/trevalin_*.deb
    (cd "$BUILD_DIR" && cpack -G DEB)
} >&2

shopt -s nullglob
packages=("$BUILD_DIR"/trevalin_*.deb)
if [ ${#packages[@]} -ne 1 ]; then
    echo "cpack did not leave exactly one trevalin_*.deb in $BUILD_DIR" >&2
    exit 1
fi
deb=$(realpath "${packages[0]}")
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD_DIR/CMakeCache.txt")
tests/packaging/check_packaging.sh --source-dir "$PWD" --version "$version" --deb "$deb" >&2
echo "$deb"
