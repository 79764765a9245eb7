#!/usr/bin/env bash
# Installs a trevalin .deb into a fresh minimal Debian 12 with nothing but the
# package's declared dependencies, then starts the program there on a private
# Xvfb display, inside a network namespace that has loopback only. Proves that
# the Depends line is complete. Needs root, debootstrap, Xvfb and the Debian
# archive; it downloads a base system, so it is run by hand, not by CTest.
#
#   clean_install.sh DEB [--base DIR] [--screenshot FILE] [--keep]
#     --base DIR         copy this debootstrap tree instead of bootstrapping anew
#     --screenshot FILE  save the display while the program runs (ImageMagick import)
#     --keep             leave the system tree in place and print its path
set -euo pipefail

deb=""
base=""
screenshot=""
keep=false
while [ $# -gt 0 ]; do
    case "$1" in
    --base) base=$2; shift 2 ;;
    --screenshot) screenshot=$2; shift 2 ;;
    --keep) keep=true; shift ;;
    -*) echo "unknown option: $1" >&2; exit 2 ;;
    *) deb=$(realpath "$1"); shift ;;
    esac
done
if [ -z "$deb" ] || [ ! -f "$deb" ]; then
    sed -n '9,12p' "$0" >&2
    exit 2
fi
if [ "$(id -u)" -ne 0 ]; then
    echo "needs root (debootstrap, chroot, mounts)" >&2
    exit 2
fi

# The tools on this machine, checked before minutes of bootstrapping.
missing=()
for tool in debootstrap Xvfb unshare; do command -v "$tool" >/dev/null || missing+=("$tool"); done
[ -n "$screenshot" ] && ! command -v import >/dev/null && missing+=("import (imagemagick)")
if [ ${#missing[@]} -gt 0 ]; then
    echo "missing: ${missing[*]} (apt-get install debootstrap xvfb util-linux imagemagick)" >&2
    exit 2
fi

root=$(mktemp -d /var/tmp/trevalin-clean.XXXXXX)
xvfb_pid=""
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    for mount in tmp/.X11-unix dev/pts dev proc; do
        mountpoint -q "$root/$mount" && umount -l "$root/$mount"
    done
    if $keep; then echo "system tree kept in $root" >&2; else rm -rf "$root"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if [ -n "$base" ]; then
    cp -a "$base/." "$root/"
else
    debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian >&2
fi

mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/"

before=$(chroot "$root" dpkg-query -W -f='${Package}\n' | wc -l)
chroot "$root" apt-get update -qq >&2
# Recommends stay out: the package must start with its Depends alone.
chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "/tmp/$(basename "$deb")" >&2
after=$(chroot "$root" dpkg-query -W -f='${Package}\n' | wc -l)
echo "installed: $(chroot "$root" dpkg-query -W -f='${Package} ${Version}' trevalin)," \
    "with $((after - before)) packages in all" >&2

# A display of our own; the program reaches it through the socket file, which
# works across the network namespace (the abstract socket would not).
display=99
while [ -e "/tmp/.X11-unix/X$display" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x800x24 -noreset -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -S "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
mkdir -p "$root/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"

run_seconds=8
shot_pid=""
if [ -n "$screenshot" ]; then
    (sleep $((run_seconds - 3)) && import -display ":$display" -window root "$screenshot") &
    shot_pid=$!
fi
set +e
unshare -n sh -c "ip link set lo up 2>/dev/null; exec chroot '$root' env -i \
    HOME=/root PATH=/usr/bin:/bin DISPLAY=:$display XDG_RUNTIME_DIR=/tmp/runtime LANG=C.UTF-8 \
    sh -c 'mkdir -m 0700 -p /tmp/runtime && exec timeout $run_seconds trevalin --demo'"
status=$?
set -e
[ -n "$shot_pid" ] && wait "$shot_pid"

# timeout's 124 means the program was still running when its time was up.
if [ "$status" -eq 124 ]; then
    echo "PASS: trevalin started in a clean Debian 12 and ran for $run_seconds seconds"
else
    echo "FAIL: trevalin ended with status $status within $run_seconds seconds"
    exit 1
fi
