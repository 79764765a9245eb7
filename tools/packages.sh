# shellcheck shell=bash
# Installs the Debian packages a command needs, only those dpkg does not report
# installed. Sourced by dev and the tools:
#   . tools/packages.sh
#   install_packages cmake ninja-build ...
# Every name must be a real package, not a virtual one that another package
# provides: dpkg never reports a virtual package installed, so every run would
# update the package lists and install again. Such a name fails here instead.

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing_packages() {
    local package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || echo "$package"
    done
}

install_packages() {
    local missing
    missing=$(missing_packages "$@")
    [ -n "$missing" ] || return 0
    # CI builds side by side; one apt-get at a time, and the second one finds
    # the packages the first installed.
    (
        flock 9
        missing=$(missing_packages "$@")
        [ -n "$missing" ] || exit 0
        echo "Installing:" $missing >&2
        as_root apt-get update -qq >&2
        # shellcheck disable=SC2086 # one word per package
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing >&2
        missing=$(missing_packages $missing)
        if [ -n "$missing" ]; then
            echo "Still not installed after apt-get install:" $missing >&2
            echo "(a virtual package? name the real package that provides it)" >&2
            exit 1
        fi
    ) 9>"${TMPDIR:-/tmp}/trevalin-packages.lock"
}
