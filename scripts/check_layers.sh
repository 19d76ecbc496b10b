#!/usr/bin/env bash
# Checks the direction of the layers: a file includes only headers of its own layer and of the
# layers below it (mvutil <- media, profiles, contract <- engine <- window, CLI; convert sees
# only mvutil, the media probe and the contract; the contract depends on nothing, the catalogue
# check in profiles applies its value rules and the media's input policy reads its containers
# table). Tests and benchmarks of a layer follow
# their layer's rule; the fuzz harnesses sit above every layer. A source file in a folder this
# script does not know fails the check too, so a new folder is given its place here before it
# is built. Prints each upward include and each unplaced file, and exits 1 when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

# The include prefixes each layer may use ("posix" is mvutil's private folder).
declare -A ALLOWED=(
    [mvutil]="mvutil posix"
    [media]="mvutil contract media"
    [profiles]="mvutil contract profiles"
    [contract]="contract"
    [engine]="mvutil media profiles contract engine"
    [encoder]="mvutil media contract encoder"
    [cli]="mvutil media profiles contract engine cli"
    [ui]="mvutil media profiles contract engine ui"
    [lang]="mvutil"
    [tools]="mvutil profiles"
    [support]="mvutil support"
    [packaging]="packaging"
    [fuzz]="mvutil media profiles contract engine encoder ui fuzz"
)
LAYERS="mvutil media profiles contract engine encoder cli ui"

# layer_of <path>: sets layer to the layer a source file belongs to, empty when it has none.
# The checks run in this shell without a process per file, so that they take seconds on a
# busy machine.
layer_of() {
    layer=""
    case "$1" in
        mvutil/*) layer=mvutil ;;
        app/media/*) layer=media ;;
        app/profiles/*) layer=profiles ;;
        app/contract/*) layer=contract ;;
        app/engine/*) layer=engine ;;
        app/ui/*) layer=ui ;;
        encoder/*) layer=encoder ;;
        cli/*) layer=cli ;;
        lang/*) layer=lang ;;
        tools/*) layer=tools ;;
        fuzz/*) layer=fuzz ;;
        tests/support/*) layer=support ;;
        tests/lang/*) layer=lang ;;
        tests/packaging/*) layer=packaging ;;
        tests/*/* | bench/*/*)
            local folder="${1#*/}"
            folder="${folder%%/*}"
            case " $LAYERS " in *" $folder "*) layer="$folder" ;; esac ;;
    esac
}

status=0
while IFS= read -r file; do
    layer_of "$file"
    if [ -z "$layer" ]; then
        echo "$file: belongs to no layer; give its folder a rule in $0" >&2
        status=1
        continue
    fi
    allowed=" ${ALLOWED[$layer]} support "
    while IFS= read -r line || [ -n "$line" ]; do
        case "$line" in
            *#*include*\"*) ;;
            *) continue ;;
        esac
        trimmed="${line#"${line%%[![:space:]]*}"}"
        case "$trimmed" in
            \#*) ;;
            *) continue ;;
        esac
        directive="${trimmed#\#}"
        directive="${directive#"${directive%%[![:space:]]*}"}"
        case "$directive" in
            include*) ;;
            *) continue ;;
        esac
        directive="${directive#include}"
        directive="${directive#"${directive%%[![:space:]]*}"}"
        case "$directive" in
            \"*) ;;
            *) continue ;;
        esac
        header="${line#*\"}"
        header="${header%%\"*}"
        case "$header" in */*) ;; *) continue ;; esac
        prefix="${header%%/*}"
        case " $LAYERS posix " in *" $prefix "*) ;; *) continue ;; esac
        case "$allowed" in
            *" $prefix "*) ;;
            *)
                echo "$file: includes \"$header\", above the $layer layer" >&2
                status=1
                ;;
        esac
    done <"$file"
done < <(git ls-files --cached --others --exclude-standard -- '*.h' '*.hpp' '*.cpp' '*.cc')

# The build lists its sources: no CMakeLists.txt globs for them (data such as lang/*.po may be
# found by a glob), and every source file is named by the
# CMakeLists.txt of its folder or of a folder above it, so a file nobody listed fails here
# instead of silently dropping out of the build.
while IFS= read -r cmakeFile; do
    if grep -qE '^[^#]*file[[:space:]]*\([[:space:]]*GLOB.*\.(cpp|cc|h|hpp)' "$cmakeFile"; then
        echo "$cmakeFile: globs its sources; list them" >&2
        status=1
    fi
done < <(git ls-files --cached --others --exclude-standard -- 'CMakeLists.txt' '*/CMakeLists.txt' '*.cmake')
declare -A LISTS=()
while IFS= read -r file; do
    name="${file##*/}"
    folder="$file"
    listed=0
    while [ "$folder" != "." ] && [ -n "$folder" ]; do
        case "$folder" in */*) folder="${folder%/*}" ;; *) folder="." ;; esac
        if [ -z "${LISTS[$folder]+set}" ]; then
            LISTS[$folder]=""
            [ -f "$folder/CMakeLists.txt" ] && LISTS[$folder]="$(<"$folder/CMakeLists.txt")"
        fi
        case "${LISTS[$folder]}" in
            *"$name"*)
                listed=1
                break
                ;;
        esac
    done
    if [ "$listed" -eq 0 ]; then
        echo "$file: no CMakeLists.txt lists it" >&2
        status=1
    fi
done < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.cc')

[ "$status" -eq 0 ] && echo "Layer check: no upward includes; the build lists every source."
exit "$status"
