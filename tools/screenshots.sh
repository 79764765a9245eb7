#!/usr/bin/env bash
# Takes screenshots of the real main window in demo mode, light and dark,
# under a virtual X server without outside network access.
#   tools/screenshots.sh OUTPUT_FOLDER [PATH_TO_TREVALIN]
# Writes OUTPUT_FOLDER/main-window-{light,dark}.png (as started) and
# main-window-note-{light,dark}.png (a cell with a note focused by keyboard).
#
# Light and dark come from the desktop palette the way a KDE Plasma session
# hands it to Qt: the platform theme reads the colour scheme from kdeglobals.
# Each run gets its own home folder with a Breeze or Breeze Dark scheme, so
# the application follows the desktop exactly as it does on a real desktop.
set -euo pipefail

out=${1:?usage: tools/screenshots.sh OUTPUT_FOLDER [PATH_TO_TREVALIN]}
root=$(cd "$(dirname "$0")/.." && pwd)
app=${2:-${TREVALIN_BINARY:-$root/build/trevalin}}
mkdir -p "$out"
out=$(cd "$out" && pwd)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

needed=(xvfb xauth imagemagick x11-utils xdotool iproute2 util-linux fonts-dejavu-core libqt6svg6)
missing=()
for package in "${needed[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi

if [ ! -x "$app" ]; then
    echo "No application at $app: build it first (./dev run, or cmake --build build)." >&2
    exit 1
fi

write_scheme() { # folder light|dark
    local window view button selection tooltip text
    if [ "$2" = dark ]; then
        window=32,35,38 view=20,22,24 button=41,44,48 tooltip=41,44,48 text=252,252,252
    else
        window=239,240,241 view=252,252,252 button=239,240,241 tooltip=247,247,247 text=35,38,41
    fi
    selection=61,174,233
    mkdir -p "$1/.config"
    cat >"$1/.config/kdeglobals" <<SCHEME
[General]
ColorScheme=$([ "$2" = dark ] && echo BreezeDark || echo BreezeLight)

[Colors:Window]
BackgroundNormal=$window
ForegroundNormal=$text
ForegroundInactive=$([ "$2" = dark ] && echo 161,169,177 || echo 112,125,138)

[Colors:View]
BackgroundNormal=$view
ForegroundNormal=$text
ForegroundInactive=$([ "$2" = dark ] && echo 161,169,177 || echo 112,125,138)

[Colors:Button]
BackgroundNormal=$button
ForegroundNormal=$text

[Colors:Selection]
BackgroundNormal=$selection
ForegroundNormal=252,252,252

[Colors:Tooltip]
BackgroundNormal=$tooltip
ForegroundNormal=$text
SCHEME
}

# Runs inside the private network namespace: only loopback exists.
shoot() { # appearance display
    local appearance=$1 display=$2 work
    work=$(mktemp -d)
    trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' RETURN
    write_scheme "$work" "$appearance"
    mkdir -m 700 "$work/runtime"

    Xvfb ":$display" -noreset -nolisten tcp -screen 0 1280x800x24 >"$work/xvfb.log" 2>&1 &
    for _ in $(seq 50); do
        [ -e "/tmp/.X11-unix/X$display" ] && break
        sleep 0.1
    done

    env -i PATH="$PATH" HOME="$work" XDG_CONFIG_HOME="$work/.config" XDG_RUNTIME_DIR="$work/runtime" \
        DISPLAY=":$display" QT_QPA_PLATFORM=xcb LANG=en_US.UTF-8 TZ="${TZ:-Europe/Berlin}" \
        XDG_CURRENT_DESKTOP=KDE KDE_FULL_SESSION=true KDE_SESSION_VERSION=5 \
        "$app" --demo >"$work/app.log" 2>&1 &

    local window=""
    for _ in $(seq 100); do
        window=$(DISPLAY=":$display" xwininfo -root -tree 2>/dev/null \
            | awk '/"Trevalin - [0-9]+ projects/ { print $1; exit }')
        [ -n "$window" ] && break
        sleep 0.1
    done
    if [ -z "$window" ]; then
        echo "The main window did not appear ($appearance)." >&2
        cat "$work/app.log" >&2
        return 1
    fi
    # Let the window size itself to the matrix and paint.
    sleep 1.5
    DISPLAY=":$display" import -window "$window" "$out/main-window-$appearance.png"
    echo "wrote $out/main-window-$appearance.png"

    # Click the streak line of the first project (focuses the matrix without
    # switching a mark), then an arrow key lands on today's cell of that row,
    # whose note opens in the footer.
    local height chrome
    height=$(DISPLAY=":$display" xwininfo -id "$window" | awk '/Height:/ { print $2 }')
    chrome=$((height - 292))
    DISPLAY=":$display" xdotool mousemove --window "$window" 60 $((chrome + 62 + 33)) click 1
    sleep 0.3
    DISPLAY=":$display" xdotool key --window "$window" Down
    sleep 1
    DISPLAY=":$display" import -window "$window" "$out/main-window-note-$appearance.png"
    echo "wrote $out/main-window-note-$appearance.png"
}

if [ "${1:-}" != "--inside" ] && [ -z "${TREVALIN_SCREENSHOT_INSIDE:-}" ]; then
    # Re-run this script in a private network namespace with loopback up.
    exec unshare -n env TREVALIN_SCREENSHOT_INSIDE=1 bash "$0" "$out" "$app"
fi

ip link set lo up
shoot light 91
shoot dark 92
