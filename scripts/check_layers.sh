#!/usr/bin/env bash
# Checks the direction of the layers: a file includes only headers of its own layer and of the
# layers below it (mvutil <- media, profiles, contract <- engine <- window, CLI; convert sees
# only mvutil, the media probe and the contract; the contract depends on nothing, and the
# catalogue check in profiles applies its value rules). Tests and benchmarks of a layer follow
# their layer's rule.
# Prints each upward include and exits 1 when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

# The include prefixes each layer may use ("posix" is mvutil's private folder).
declare -A ALLOWED=(
    [mvutil]="mvutil posix"
    [media]="mvutil media"
    [profiles]="mvutil contract profiles"
    [contract]="contract"
    [engine]="mvutil media profiles contract engine"
    [encoder]="mvutil media contract encoder"
    [cli]="mvutil media profiles contract engine cli"
    [ui]="mvutil media profiles contract engine ui"
    [lang]="mvutil"
    [tools]="mvutil profiles"
)
LAYERS="mvutil media profiles contract engine encoder cli ui"

# layer_of <path>: the layer a source file belongs to, empty when it has none.
layer_of() {
    case "$1" in
        mvutil/*) echo mvutil ;;
        app/media/*) echo media ;;
        app/profiles/*) echo profiles ;;
        app/contract/*) echo contract ;;
        app/engine/*) echo engine ;;
        app/ui/*) echo ui ;;
        encoder/*) echo encoder ;;
        cli/*) echo cli ;;
        lang/*) echo lang ;;
        tools/*) echo tools ;;
        tests/*/* | bench/*/*)
            local folder="${1#*/}"
            folder="${folder%%/*}"
            case " $LAYERS " in *" $folder "*) echo "$folder" ;; esac ;;
    esac
}

status=0
while IFS= read -r file; do
    layer="$(layer_of "$file")"
    [ -n "$layer" ] || continue
    allowed=" ${ALLOWED[$layer]} support "
    while IFS= read -r line; do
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
    done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
done < <(git ls-files --cached --others --exclude-standard -- '*.h' '*.hpp' '*.cpp' '*.cc')

[ "$status" -eq 0 ] && echo "Layer check: no upward includes."
exit "$status"
