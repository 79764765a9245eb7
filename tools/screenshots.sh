#!/usr/bin/env bash
# Takes screenshots of the real application under a virtual X server without
# outside network access: every window and every settings tab, light and dark,
# at 100 % and at 200 % (QT_SCALE_FACTOR=2), on a 1400x900 screen:
#   tools/screenshots.sh [OUTPUT_FOLDER] [PATH_TO_TREVALIN]
# OUTPUT_FOLDER defaults to docs/screenshots. Each name below ends in
# -light or -dark, and in -200 at 200 %:
#   main                     the main window in demo mode
#   main-note                a cell with a note, focused by keyboard
#   delete-project           the confirmation before a project is deleted
#   about                    Help > About Trevalin
#   keyboard-shortcuts       Help > Keyboard Shortcuts
#   settings-organization    the Organization tab with a category chosen
#   settings-advanced, settings-storage   the other two tabs
#   onboarding-1, -2, -3     the three pages of the first-run sheet
#   main-earlier             the main window a page (Page Up) back in time
#   history                  a project's history with nearly two years of days (100 % only)
# TREVALIN_SCREENSHOT_ONLY=history takes only the history shots.
# and live-{1-light,2-dark,3-light}.png: one running window while the
# desktop switches light, dark, light (see below).
#
# Light and dark come from the desktop the way a KDE Plasma session hands them
# to Qt: the platform theme reads the colour scheme from kdeglobals. Each run
# gets its own home folder with a Breeze or Breeze Dark scheme, so the
# application follows the desktop exactly as it does on a real desktop.
#
# The live run is a GNOME-like session instead: its platform theme gives a
# light palette, and a stand-in for the freedesktop settings portal on a
# private session bus reports the desktop's colour scheme and then changes it
# while the window stays open.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/docs/screenshots}
app=${2:-${TREVALIN_BINARY:-$root/build/trevalin}}
mkdir -p "$out"
out=$(cd "$out" && pwd)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

if [ -z "${TREVALIN_SCREENSHOT_INSIDE:-}" ]; then
    . "$root/tools/packages.sh"
    install_packages xvfb xauth imagemagick x11-utils xdotool iproute2 util-linux fonts-dejavu-core libqt6svg6 \
        dbus-daemon python3-dbus python3-gi optipng
    if [ ! -x "$app" ]; then
        echo "No application at $app: build it first (./dev run, or cmake --build build)." >&2
        exit 1
    fi
    # Re-run this script in private network and mount namespaces, with loopback up.
    exec unshare -n -m env TREVALIN_SCREENSHOT_INSIDE=1 bash "$0" "$out" "$app"
fi

ip link set lo up
# A /home of our own, so the paths the windows show read like a user's
# (/home/alex/...) rather than a temporary folder's; elsewhere as a fallback.
private_home=""
if mount -t tmpfs -o mode=755,size=64m tmpfs /home 2>/dev/null; then
    private_home=/home/alex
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

# The settings portal's colour scheme (0 no preference, 1 dark, 2 light),
# changed through an extra interface of its own.
write_portal() { # file
    cat >"$1" <<'PORTAL'
import sys
import dbus
import dbus.service
import dbus.mainloop.glib
from gi.repository import GLib

SETTINGS = 'org.freedesktop.portal.Settings'
CONTROL = 'app.trevalin.ScreenshotPortal'

dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()


class Portal(dbus.service.Object):
    def __init__(self, scheme):
        super().__init__(bus, '/org/freedesktop/portal/desktop')
        self.scheme = scheme

    @dbus.service.method(SETTINGS, in_signature='ss', out_signature='v')
    def Read(self, namespace, key):
        if (namespace, key) != ('org.freedesktop.appearance', 'color-scheme'):
            raise dbus.exceptions.DBusException('no such setting', name='org.freedesktop.portal.Error.NotFound')
        # Read wraps the value in one variant more than the signal does.
        return dbus.UInt32(self.scheme, variant_level=2)

    @dbus.service.signal(SETTINGS, signature='ssv')
    def SettingChanged(self, namespace, key, value):
        pass

    @dbus.service.method(CONTROL, in_signature='u')
    def SetColorScheme(self, scheme):
        self.scheme = scheme
        self.SettingChanged('org.freedesktop.appearance', 'color-scheme', dbus.UInt32(scheme))


portal = Portal(int(sys.argv[1]))
name = dbus.service.BusName('org.freedesktop.portal.Desktop', bus)
print('ready', flush=True)
GLib.MainLoop().run()
PORTAL
}

find_window() { # display awk-pattern
    local window
    for _ in $(seq 100); do
        window=$(DISPLAY=":$1" xwininfo -root -tree 2>/dev/null | awk "$2 { print \$1; exit }")
        [ -n "$window" ] && { echo "$window"; return 0; }
        sleep 0.1
    done
    return 1
}

# State of the running session, for the helpers below.
work="" home="" display="" children=()

begin() { # screen-size
    work=$(mktemp -d)
    mkdir -m 700 "$work/runtime"
    if [ -n "$private_home" ]; then
        home=$private_home
        rm -rf "$home"
    else
        home=$work/home
    fi
    mkdir -p "$home"
    # Xvfb picks a free display itself, so parallel runs never collide.
    Xvfb -displayfd 5 -noreset -nolisten tcp -screen 0 "${1}x24" 5>"$work/display" >"$work/xvfb.log" 2>&1 &
    children+=($!)
    display=""
    for _ in $(seq 100); do
        display=$(tr -dc 0-9 <"$work/display")
        [ -n "$display" ] && break
        sleep 0.1
    done
    if [ -z "$display" ]; then
        echo "Xvfb did not start." >&2
        cat "$work/xvfb.log" >&2
        return 1
    fi
}

end() {
    local child
    for child in "${children[@]}"; do
        kill "$child" 2>/dev/null || true
    done
    for child in "${children[@]}"; do
        wait "$child" 2>/dev/null || true
    done
    children=()
    [ -n "$work" ] && rm -rf "$work"
    work=""
}
trap end EXIT

launch() { # desktop(kde|gnome) [extra environment...] -- [application arguments...]
    local desktop=$1 environment=()
    shift
    while [ $# -gt 0 ] && [ "$1" != -- ]; do
        environment+=("$1")
        shift
    done
    shift || true
    if [ "$desktop" = kde ]; then
        environment+=(XDG_CURRENT_DESKTOP=KDE KDE_FULL_SESSION=true KDE_SESSION_VERSION=5)
    else
        environment+=(XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_DESKTOP=gnome)
    fi
    env -i PATH="$PATH" HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
        XDG_RUNTIME_DIR="$work/runtime" DISPLAY=":$display" QT_QPA_PLATFORM=xcb LANG=en_US.UTF-8 \
        TZ="${TZ:-Europe/Berlin}" "${environment[@]}" "$app" "$@" >"$work/app.log" 2>&1 &
    children+=($!)
}

# The window whose title line matches; without one, says which and shows the application's log.
expect_window() { # awk-pattern description
    find_window "$display" "$1" || {
        echo "$2 did not appear." >&2
        cat "$work/app.log" >&2
        return 1
    }
}

main_window() {
    expect_window '/"Trevalin - [0-9]+ projects?,/' "The main window"
}

# The suffix of every file name of the running session: -light, -dark-200, ...
suffix=""

shot() { # window name
    local file="$out/$2$suffix.png"
    DISPLAY=":$display" import -window "$1" "$file"
    optipng -quiet -o2 "$file" 2>/dev/null || true
    echo "wrote $file"
}

key() { # window keys...
    local window=$1
    shift
    DISPLAY=":$display" xdotool windowfocus "$window" key "$@"
}

# Clicks at a point given in the application's own pixels (scaled).
click_at() { # window x y
    DISPLAY=":$display" xdotool mousemove --window "$1" $(($2 * scale)) $(($3 * scale)) click 1
}

scale=1

session() { # appearance scale
    scale=$2
    suffix="-$1"
    [ "$scale" = 2 ] && suffix="$suffix-200"
    begin 1400x900
    write_scheme "$home" "$1"
}

shoot_main_windows() { # appearance scale
    session "$1" "$2"
    launch kde QT_SCALE_FACTOR="$scale" -- --demo
    local window height chrome about shortcuts confirm settings tab
    window=$(main_window)
    # Let the window size itself to the matrix and paint.
    sleep 2
    shot "$window" main

    # Click the streak line of the first project (focuses the matrix without
    # switching a mark): the focus ring is on today's cell of that row from
    # the start, and its note shows in the footer.
    height=$(DISPLAY=":$display" xwininfo -id "$window" | awk '/Height:/ { print $2 }')
    chrome=$((height / scale - 292))
    click_at "$window" 60 $((chrome + 62 + 33))
    sleep 1
    shot "$window" main-note

    # A page back in time: the focused cell keeps its place on the new page.
    key "$window" Prior
    sleep 1
    shot "$window" main-earlier
    key "$window" Home
    sleep 0.5

    # The project menu of the focused cell's row, its last item, and the
    # confirmation it asks for; Escape keeps the project.
    key "$window" ctrl+shift+F10
    sleep 0.5
    DISPLAY=":$display" xdotool key Up Return
    confirm=$(expect_window '/"Delete Project"/' "The delete confirmation")
    sleep 0.7
    shot "$confirm" delete-project
    key "$confirm" Escape
    sleep 0.5

    # Help > Keyboard Shortcuts, the first item.
    key "$window" alt+h
    sleep 0.4
    DISPLAY=":$display" xdotool key Return
    shortcuts=$(expect_window '/"Keyboard Shortcuts"/' "The Keyboard Shortcuts window")
    sleep 0.7
    shot "$shortcuts" keyboard-shortcuts
    key "$shortcuts" Escape
    sleep 0.3

    # Help > About Trevalin, the next one.
    key "$window" alt+h
    sleep 0.4
    DISPLAY=":$display" xdotool key Down Return
    about=$(expect_window '/"About Trevalin"/' "The About window")
    sleep 0.7
    shot "$about" about
    key "$about" Escape
    sleep 0.3

    settings=$(open_settings)
    DISPLAY=":$display" xdotool windowfocus "$settings"
    sleep 0.5
    # Choose the first category, so the tab shows its editor too.
    click_at "$settings" 68 190
    sleep 0.5
    for tab in organization advanced storage; do
        shot "$settings" "settings-$tab"
        key "$settings" ctrl+Tab
        sleep 0.7
    done
    end
}

# Nearly two years of a project in the category Writing (the demo's history
# is a few days long): the default configuration with that category, and a
# data file whose entries follow a fixed pseudo-random pattern.
write_history() { # home
    mkdir -p "$1/.local/share/Trevalin"
    python3 - "$1/.local/share/Trevalin" "$root/tests/data/files/default-configuration.md" <<'PYTHON'
import datetime, json, random, re, sys
folder, default = sys.argv[1], sys.argv[2]
category = "6ba7b810-9dad-41d1-80b4-00c04fd430c8"
text = open(default, encoding="utf-8-sig").read()
block = re.search(r"(<!--\s*\w+\s*\n)(.*?)(\n\s*\w+\s*-->)", text, re.S)
config = json.loads(block.group(2))
config["categories"] = [{"name": "Writing", "color": "green", "id": category}]
config["onboardingCompleted"] = True
config["storage"]["dataFilePath"] = "~/.local/share/Trevalin/Trevalin.md"
open(folder + "/TrevalinConfig.md", "w").write(text[:block.start(2)] + json.dumps(config, indent=2) + text[block.end(2):])
random.seed(7)
today = datetime.date.today()
entries, day = {}, today - datetime.timedelta(days=640)
while day <= today:
    chance = 0.8 if day.weekday() < 5 else 0.25
    if day.month == 8 and day.day <= 20:
        chance = 0.05
    if random.random() < chance:
        entries[day.isoformat()] = {"state": "in-progress", "comment": "Chapter draft" if random.random() < 0.08 else ""}
    day += datetime.timedelta(days=1)
data = {"version": 7, "categories": config["categories"], "projects": [{"name": "Thesis",
    "id": "3f2504e0-4f89-41d3-9a0c-0305e82c3301", "categoryID": category, "archived": False, "entries": entries}]}
open(folder + "/Trevalin.md", "w").write("# Trevalin\n\n<!-- TREVALIN_DATA_START\n" + json.dumps(data) + "\nTREVALIN_DATA_END -->\n")
PYTHON
}

shoot_history() { # appearance
    session "$1" 1
    write_history "$home"
    launch kde
    local window history
    window=$(main_window)
    sleep 1.5
    # From the keyboard: the focus ring is on a cell from the start,
    # Ctrl+Shift+F10 opens its project's menu, whose second entry is History….
    key "$window" Down
    sleep 0.3
    key "$window" ctrl+shift+F10
    sleep 0.5
    DISPLAY=":$display" xdotool key Down Down Return
    history=$(expect_window '/"History of /' "The history window")
    sleep 1
    shot "$history" history
    end
}

shoot_onboarding() { # appearance scale
    session "$1" "$2"
    # An empty home: no files yet, so the first-run sheet covers the window.
    launch kde QT_SCALE_FACTOR="$scale" --
    main_window >/dev/null
    local sheet
    sheet=$(expect_window "/ $((560 * scale))x$((440 * scale))\\+/" "The first-run sheet")
    sleep 1
    DISPLAY=":$display" xdotool windowfocus "$sheet" || true
    sleep 0.3
    shot "$sheet" onboarding-1
    key "$sheet" Return
    sleep 0.5
    shot "$sheet" onboarding-2
    key "$sheet" Return
    sleep 0.5
    # Two named projects with a few days marked, all by keyboard.
    DISPLAY=":$display" xdotool type "Thesis"
    key "$sheet" Tab space Tab Tab space Tab
    DISPLAY=":$display" xdotool type "Garden"
    key "$sheet" Tab Tab space
    sleep 0.5
    shot "$sheet" onboarding-3
    end
}

open_settings() { # prints the settings window's id
    local window settings
    window=$(main_window)
    DISPLAY=":$display" xdotool windowfocus "$window"
    sleep 0.3
    key "$window" ctrl+comma
    settings=$(expect_window '/"Trevalin Settings"/' "The settings window")
    sleep 1
    echo "$settings"
}

shoot_live() {
    begin 1400x900
    # A private session bus without service folders: only our portal answers.
    cat >"$work/bus.conf" <<BUS
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN" "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:path=$work/bus</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>
BUS
    dbus-daemon --config-file="$work/bus.conf" --nofork >"$work/bus.log" 2>&1 &
    children+=($!)
    local bus="unix:path=$work/bus"
    for _ in $(seq 50); do
        [ -S "$work/bus" ] && break
        sleep 0.1
    done
    write_portal "$work/portal.py"
    DBUS_SESSION_BUS_ADDRESS=$bus /usr/bin/python3 "$work/portal.py" 2 >"$work/portal.log" 2>&1 &
    children+=($!)
    for _ in $(seq 50); do
        grep -q ready "$work/portal.log" 2>/dev/null && break
        sleep 0.1
    done
    if ! grep -q ready "$work/portal.log"; then
        echo "The settings portal stand-in did not start." >&2
        cat "$work/portal.log" >&2
        return 1
    fi

    launch gnome DBUS_SESSION_BUS_ADDRESS="$bus" -- --demo
    local window
    window=$(main_window)
    sleep 1.5
    shot "$window" live-1-light
    set_scheme() {
        DBUS_SESSION_BUS_ADDRESS=$bus dbus-send --session --type=method_call \
            --dest=org.freedesktop.portal.Desktop /org/freedesktop/portal/desktop \
            app.trevalin.ScreenshotPortal.SetColorScheme "uint32:$1"
    }
    set_scheme 1
    sleep 1
    shot "$window" live-2-dark
    set_scheme 2
    sleep 1
    shot "$window" live-3-light

    # The same window, so only the appearance tells the shots apart.
    local light dark back
    brightness() { convert "$1" -resize '1x1!' -format '%[fx:int(255*mean)]' info:; }
    light=$(brightness "$out/live-1-light.png")
    dark=$(brightness "$out/live-2-dark.png")
    back=$(brightness "$out/live-3-light.png")
    if [ "$dark" -lt $((light - 60)) ] && [ "$back" -gt $((light - 5)) ] && [ "$back" -lt $((light + 5)) ]; then
        echo "live switch: the running window followed the desktop, brightness $light -> $dark -> $back"
    else
        echo "live switch: the running window did NOT follow the desktop, brightness $light -> $dark -> $back" >&2
        cat "$work/app.log" >&2
        return 1
    fi
    end
}

if [ "${TREVALIN_SCREENSHOT_ONLY:-}" = history ]; then
    for appearance in light dark; do
        shoot_history "$appearance"
    done
    exit 0
fi
for appearance in light dark; do
    shoot_history "$appearance"
    for scale in 1 2; do
        shoot_main_windows "$appearance" "$scale"
        shoot_onboarding "$appearance" "$scale"
    done
done
suffix="" scale=1
shoot_live
