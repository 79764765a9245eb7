#!/usr/bin/env bash
# Checks the desktop integration and the Debian package:
#   - the desktop entry and the AppStream metadata pass their validators and agree
#     with each other and with the project version;
#   - every hicolor PNG exists at its size and was rendered from the current drawings;
#   - with --build-dir: `cmake --install` puts exactly the expected files in place
#     (the shell completions among them);
#   - with --deb: the package holds exactly those files, owned by root, with the
#     right modes and control fields, and lintian reports no error or warning
#     (informational tags are shown, and pass).
# Exits 0 when all passed, 1 when any failed, 77 when nothing failed but a
# validator was missing, so part of the check could not run.
#
#   check_packaging.sh --source-dir DIR [--version X.Y.Z] [--build-dir DIR] [--deb FILE]
set -uo pipefail

APP_ID=app.trevalin.Trevalin
ICON_SIZES=(16 24 32 48 64 128 256 512)
REQUIRED_DEPENDS=(libqt6svg6 libqt6widgets6 libqt6gui6 libc6)

source_dir=""
build_dir=""
version=""
deb=""
while [ $# -gt 0 ]; do
    case "$1" in
    --source-dir) source_dir=$2; shift 2 ;;
    --build-dir) build_dir=$2; shift 2 ;;
    --version) version=$2; shift 2 ;;
    --deb) deb=$2; shift 2 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
    esac
done
[ -n "$source_dir" ] || source_dir=$(cd "$(dirname "$0")/../.." && pwd)
packaging="$source_dir/packaging"
desktop="$packaging/$APP_ID.desktop"
metainfo="$packaging/$APP_ID.metainfo.xml"

passed=0
failed=0
skipped=0
pass() { echo "PASS: $*"; passed=$((passed + 1)); }
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }
skip() { echo "SKIP: $*"; skipped=$((skipped + 1)); }
have() { command -v "$1" >/dev/null 2>&1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# desktop-file-validate prints hints and warnings but exits 0 on them: any output fails.
validate_desktop() { # file label
    if ! have desktop-file-validate; then
        skip "$2: desktop-file-validate is not installed (desktop-file-utils)"
        return
    fi
    local output
    if output=$(desktop-file-validate "$1" 2>&1) && [ -z "$output" ]; then
        pass "$2: desktop-file-validate"
    else
        fail "$2: desktop-file-validate: $output"
    fi
}

validate_metainfo() { # file label
    if ! have appstreamcli; then
        skip "$2: appstreamcli is not installed (appstream)"
        return
    fi
    local output
    if output=$(appstreamcli validate --no-net --strict "$1" 2>&1); then
        pass "$2: appstreamcli validate"
    else
        fail "$2: appstreamcli validate: $output"
    fi
}

desktop_key() { # file key
    sed -n "s/^$2=//p" "$1" | head -n 1
}

# Prints "width height" of a PNG from its header, or nothing when it is not a PNG.
png_size() {
    local signature
    signature=$(od -An -tx1 -N8 "$1" 2>/dev/null | tr -d ' \n')
    [ "$signature" = "89504e470d0a1a0a" ] || return 0
    od -An -tu4 --endian=big -j16 -N8 "$1" | awk '{ print $1, $2 }'
}

expected_files() { # zsh completion folder below usr/share
    echo "usr/bin/trevalin"
    echo "usr/share/applications/$APP_ID.desktop"
    echo "usr/share/metainfo/$APP_ID.metainfo.xml"
    echo "usr/share/icons/hicolor/scalable/apps/$APP_ID.svg"
    for size in "${ICON_SIZES[@]}"; do
        echo "usr/share/icons/hicolor/${size}x${size}/apps/$APP_ID.png"
    done
    echo "usr/share/man/man1/trevalin.1.gz"
    echo "usr/share/doc/trevalin/copyright"
    echo "usr/share/doc/trevalin/changelog.gz"
    echo "usr/share/bash-completion/completions/trevalin"
    echo "usr/share/$1/_trevalin"
    echo "usr/share/fish/vendor_completions.d/trevalin.fish"
}

# Compares the files (not folders) below root with the expected list.
check_tree() { # root label zsh-completion-folder
    local root=$1 label=$2 zsh=$3 actual difference
    actual=$(cd "$root" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort)
    if difference=$(diff <(expected_files "$zsh" | LC_ALL=C sort) <(echo "$actual")); then
        pass "$label: installs exactly the expected files"
    else
        fail "$label: installed files differ from the expected list (< missing, > unexpected):
$difference"
    fi
    [ -f "$root/usr/share/applications/$APP_ID.desktop" ] &&
        validate_desktop "$root/usr/share/applications/$APP_ID.desktop" "$label"
    if [ -d "$root/usr/share/metainfo" ] && have appstreamcli; then
        # Also checks that the launchable desktop entry and an icon are in the tree.
        local output
        if output=$(appstreamcli validate-tree --no-net --strict "$root" 2>&1); then
            pass "$label: appstreamcli validate-tree"
        else
            fail "$label: appstreamcli validate-tree: $output"
        fi
    fi
    local manual="$root/usr/share/man/man1/trevalin.1.gz"
    if [ -f "$manual" ]; then
        if gzip -dc "$manual" | grep -q '^\.TH TREVALIN 1 ' &&
            { [ -z "$version" ] || gzip -dc "$manual" | grep -qF "Trevalin $version"; }; then
            pass "$label: manual page names the program and its version"
        else
            fail "$label: manual page is not a trevalin(1) page of version ${version:-?}"
        fi
    fi
    local changelog="$root/usr/share/doc/trevalin/changelog.gz"
    if [ -f "$changelog" ]; then
        if gzip -dc "$changelog" | cmp -s - "$packaging/changelog"; then
            pass "$label: changelog.gz is the Debian changelog"
        else
            fail "$label: changelog.gz differs from packaging/changelog"
        fi
    fi
}

# --- sources -----------------------------------------------------------------

validate_desktop "$desktop" "desktop entry"
validate_metainfo "$metainfo" "metainfo"

for expectation in "Name=Trevalin" "Exec=trevalin" "Icon=$APP_ID" "Type=Application"; do
    key=${expectation%%=*}
    value=$(desktop_key "$desktop" "$key")
    if [ "$key=$value" = "$expectation" ]; then
        pass "desktop entry: $expectation"
    else
        fail "desktop entry: expected $expectation, found $key=$value"
    fi
done

for expectation in "<id>$APP_ID</id>" \
    "<launchable type=\"desktop-id\">$APP_ID.desktop</launchable>" \
    "<metadata_license>CC0-1.0</metadata_license>" \
    "<url type=\"homepage\">https://trevalin.app/</url>"; do
    if grep -qF "$expectation" "$metainfo"; then
        pass "metainfo: $expectation"
    else
        fail "metainfo: missing $expectation"
    fi
done

if [ -n "$version" ]; then
    # The newest release comes first; a version bump without its release entry fails here.
    newest=$(grep -o '<release [^>]*version="[^"]*"' "$metainfo" | head -n 1 |
        sed 's/.*version="\([^"]*\)".*/\1/')
    if [ "$newest" = "$version" ]; then
        pass "metainfo: newest release is the project version $version"
    else
        fail "metainfo: newest release is '$newest', the project version is $version"
    fi
fi

for size in "${ICON_SIZES[@]}"; do
    png="$packaging/icons/hicolor/${size}x${size}/apps/$APP_ID.png"
    if [ ! -f "$png" ]; then
        fail "icon ${size}x${size}: $png is missing"
    elif [ "$(png_size "$png")" = "$size $size" ]; then
        pass "icon ${size}x${size}: a PNG of that size"
    else
        fail "icon ${size}x${size}: expected a ${size}x${size} PNG, found '$(png_size "$png")'"
    fi
done

if [ -n "$version" ]; then
    # dpkg-parsechangelog would need the whole dpkg-dev; the first line names the version.
    newest=$(sed -n '1s/^trevalin (\([^)]*\)) .*/\1/p' "$packaging/changelog")
    if [ "$newest" = "$version" ]; then
        pass "changelog: newest entry is the project version $version"
    else
        fail "changelog: newest entry is '$newest', the project version is $version"
    fi
fi

stamp="$packaging/icons/hicolor/sources.sha256"
stamped=$(sed -n 's|^[0-9a-f]*  \./||p' "$stamp" 2>/dev/null | LC_ALL=C sort)
present=$(cd "$packaging/icons" && printf '%s\n' *.svg | LC_ALL=C sort)
if (cd "$packaging/icons" && sha256sum --check --quiet --status "$stamp" 2>/dev/null) &&
    [ "$stamped" = "$present" ]; then
    pass "icons: PNGs were rendered from the current drawings"
else
    fail "icons: a drawing or render-icons.sh changed since the PNGs were rendered; run packaging/icons/render-icons.sh"
fi

# --- install tree ------------------------------------------------------------

if [ -n "$build_dir" ]; then
    if output=$(DESTDIR="$work/install" cmake --install "$build_dir" --prefix /usr 2>&1); then
        # Where this build puts the zsh completion (a cache setting).
        zsh=$(sed -n 's|^TREVALIN_ZSH_COMPLETION_DIR:STRING=share/||p' "$build_dir/CMakeCache.txt")
        check_tree "$work/install" "cmake --install" "${zsh:-zsh/site-functions}"
    else
        fail "cmake --install failed (is trevalin built?): $output"
    fi
fi

# --- Debian package ----------------------------------------------------------

if [ -n "$deb" ]; then
    if ! dpkg-deb --extract "$deb" "$work/deb" 2>"$work/deb.err"; then
        fail "package: cannot read $deb: $(cat "$work/deb.err")"
    else
        check_tree "$work/deb" "package" "zsh/vendor-completions"

        # Owner, then mode: the program is executable, everything else is read-only data.
        wrong=$(dpkg-deb --contents "$deb" | awk '
            $1 ~ /^-/ {
                path = $6; sub(/^\.\//, "", path)
                mode = (path == "usr/bin/trevalin") ? "-rwxr-xr-x" : "-rw-r--r--"
                if ($2 != "root/root" || $1 != mode) print $1, $2, path
            }')
        if [ -z "$wrong" ]; then
            pass "package: files are owned by root with the expected modes"
        else
            fail "package: unexpected owner or mode: $wrong"
        fi

        field() { dpkg-deb --field "$deb" "$1"; }
        for expectation in "Package=trevalin" "Section=utils" \
            "Maintainer=Trevalin Developers <hello@trevalin.app>" \
            "Homepage=https://trevalin.app/" ${version:+"Version=$version"}; do
            key=${expectation%%=*}
            value=$(field "$key")
            if [ "$value" = "${expectation#*=}" ]; then
                pass "package: $expectation"
            else
                fail "package: expected $expectation, found $key=$value"
            fi
        done
        depends=$(field Depends)
        for package in "${REQUIRED_DEPENDS[@]}"; do
            if echo "$depends" | tr ',' '\n' | sed 's/^ *//' | grep -q "^$package\b"; then
                pass "package: depends on $package"
            else
                fail "package: Depends lacks $package: $depends"
            fi
        done
        description=$(field Description)
        if [ "$(echo "$description" | wc -l)" -gt 1 ]; then
            pass "package: description has a summary and a long text"
        else
            fail "package: description is a single line: $description"
        fi

        if ! have lintian; then
            skip "package: lintian is not installed (lintian)"
        # Informational tags are shown but do not fail; overridden tags count as neither.
        elif output=$(lintian --fail-on error,warning --display-info --tag-display-limit 0 "$deb" 2>&1); then
            pass "package: lintian reports no error or warning${output:+:
$output}"
        else
            fail "package: lintian:
$output"
        fi
    fi
fi

echo
echo "$passed passed, $failed failed, $skipped skipped"
if [ "$failed" -gt 0 ]; then exit 1; fi
if [ "$skipped" -gt 0 ]; then exit 77; fi
exit 0
