#!/usr/bin/env bash
# Fails when a file includes a header of a library above its own (or of
# another library on its own level). The levels, bottom to top, are those of
# docs/ARCHITECTURE.md; cmake/Layers.cmake holds the same table for the
# libraries' links.
set -euo pipefail
cd "$(dirname "$0")/.."

# folder (below src/) and its level
declare -A level=(
    [platform]=0 [platformgui]=0 [net]=0
    [settings]=1
    [data]=2
    [ui]=3 [update]=3
    [core]=4
    [services]=5
    [miniapps/wxexpress/logic]=6
    [miniapps/wxexpress/print]=7
    [shell]=8
    [miniapps/wxexpress/windows]=9 [cli]=9
    [main]=10
)

# The library a file belongs to, by its folder; programs (main.cpp, the
# update maker) stand above every library.
owner() {
    local path="${1#src/}"
    case "$path" in
    main.cpp | update/MakeUpdateTool.cpp) echo main ;;
    miniapps/wxexpress/*/*) echo "${path%/*}" | cut -d/ -f1-3 ;;
    */*) echo "${path%%/*}" ;;
    *) echo main ;;
    esac
}

found=0
checked=0
while IFS= read -r file; do
    from="$(owner "$file")"
    [[ -n "${level[$from]+x}" ]] || { echo "$file: its folder has no level in scripts/check-layers.sh" >&2; found=1; continue; }
    checked=$((checked + 1))
    while IFS= read -r line; do
        header="${line#*\"}"
        header="${header%\"*}"
        [[ "$header" == */* ]] || continue
        case "$header" in
        miniapps/wxexpress/*/*) to="$(echo "$header" | cut -d/ -f1-3)" ;;
        *) to="${header%%/*}" ;;
        esac
        [[ -n "${level[$to]+x}" ]] || continue # a header of a package, not of ours
        if [[ "$to" != "$from" ]] && ((level[$to] >= level[$from])); then
            echo "$file: includes $header (${to}, level ${level[$to]}) from ${from} (level ${level[$from]})" >&2
            found=1
        fi
    done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
done < <(find src -type f \( -name '*.cpp' -o -name '*.h' \) | sort)

if ((found)); then
    echo "Includes that go up or sideways (above): move the code down, or hand the value down as a parameter." >&2
    exit 1
fi
echo "Every include points down ($checked files checked)."
