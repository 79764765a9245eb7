#!/usr/bin/env bash
# Checks the C++ sources in src/ and tests/ against the repository's
# .clang-format with Debian 12's clang-format 14, installed when missing.
#
#   tools/formatcheck.sh          list the files that differ; fails if any do
#   tools/formatcheck.sh --fix    format them in place instead
#
# Files git ignores (build folders) are left out; new files not yet added are in.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh

fix=false
case "${1:-}" in
--fix) fix=true ;;
"") ;;
*) sed -n '2,8p' "$0" >&2; exit 2 ;;
esac

install_packages clang-format-14
# Another clang-format formats differently: the check names the version it trusts.
clang_format=clang-format-14
# A setting clang-format does not know would otherwise make every file "differ".
"$clang_format" --style=file --assume-filename=src/check.cpp --dump-config >/dev/null

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files --cached --others --exclude-standard -- \
        'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' | while read -r file; do
        [ -f "$file" ] && echo "$file"
    done | LC_ALL=C sort)
else
    mapfile -t files < <(find src tests -type f \( -name '*.cpp' -o -name '*.h' \) | LC_ALL=C sort)
fi

if $fix; then
    "$clang_format" -i --style=file "${files[@]}"
    echo "Formatted ${#files[@]} files."
    exit 0
fi

# One process for all files (its start-up is most of the time); each difference
# is reported as "FILE:LINE:COL: error: code should be clang-formatted".
status=0
report=$("$clang_format" --dry-run -Werror --style=file "${files[@]}" 2>&1) || status=$?
mapfile -t differing < <(printf '%s\n' "$report" | awk -v list="$(printf '%s\n' "${files[@]}")" '
    BEGIN { n = split(list, names, "\n"); for (i = 1; i <= n; i++) known[names[i]] = 1 }
    /: error: code should be clang-formatted/ {
        file = $0; sub(/:[0-9]+:[0-9]+: error: code should be clang-formatted.*/, "", file)
        if (file in known && !(file in seen)) { seen[file] = 1; print file }
    }' | LC_ALL=C sort)
if [ "$status" -ne 0 ] && [ ${#differing[@]} -eq 0 ]; then
    printf '%s\n' "$report" >&2
    echo "$clang_format failed without naming a file that differs." >&2
    exit 1
fi
if [ ${#differing[@]} -gt 0 ]; then
    printf '%s\n' "${differing[@]}"
    echo "${#differing[@]} of ${#files[@]} files differ from .clang-format; ./dev format formats them." >&2
    exit 1
fi
echo "All ${#files[@]} files match .clang-format."
