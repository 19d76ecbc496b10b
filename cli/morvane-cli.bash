# bash completion for morvane-cli: verbs, options, and profile titles and ids from the program
# itself.

_morvane_cli() {
    local cur="${COMP_WORDS[COMP_CWORD]}"
    # bash splits words at ":" (COMP_WORDBREAKS), and titles hold colons ("16:9"): glue the
    # pieces of the current word back together.
    local start=$COMP_CWORD
    while ((start > 1)) && [[ ${COMP_WORDS[start]} == : || ${COMP_WORDS[start - 1]} == : ]]; do
        ((start--))
        cur="${COMP_WORDS[start]}$cur"
    done
    local prev=""
    ((start > 0)) && prev="${COMP_WORDS[start - 1]}"
    COMPREPLY=()

    local verb="" sub="" i
    for ((i = 1; i < start; i++)); do
        case "${COMP_WORDS[i]}" in
            --profile | -p | --output | -o | --jobs | -j | --target-size) ((i++)) ;;
            -*) ;;
            *)
                if [[ -z $verb ]]; then
                    verb="${COMP_WORDS[i]}"
                elif [[ $verb == catalogue && -z $sub ]]; then
                    sub="${COMP_WORDS[i]}"
                fi
                ;;
        esac
    done

    case "$prev" in
        --jobs | -j | --target-size) return 0 ;;
        --output | -o)
            compopt -o default 2>/dev/null
            return 0
            ;;
    esac
    if [[ $prev == --profile || $prev == -p ]]; then
        # A profile is named by its title or its id. Titles hold spaces and slashes: each one
        # becomes a single quoted word. A quote the user already typed is not part of the name.
        local typed="${cur#[\"\']}" line name reply after_title=0
        # What bash replaces is only the piece after the last colon of the word.
        local glued=""
        [[ $cur == *:* && $COMP_WORDBREAKS == *:* ]] && glued="${cur%:*}:"
        typed="${typed//\\/}"
        # The long list: each title, then "    id <id>, <type>, .<extension>" on the next line.
        while IFS= read -r line; do
            if [[ $line != "    "* ]]; then
                name="$line"
                after_title=1
            elif ((after_title)) && [[ $line == "    id "* ]]; then
                name="${line#    id }"
                name="${name%%, *}"
                after_title=0
            else
                after_title=0
                continue
            fi
            if [[ $name == "$typed"* ]]; then
                reply="$(printf '%q' "$name")"
                COMPREPLY+=("${reply#"$glued"}")
            fi
        done < <("${COMP_WORDS[0]}" profiles --long 2>/dev/null)
        return 0
    fi

    local words=""
    case "$verb" in
        "") words="profiles probe command convert catalogue --quiet -q --verbose -v --help --version" ;;
        profiles) words="--long -l --json --help" ;;
        probe) words="--help" ;;
        command) words="--profile -p --ffmpeg --target-size --overwrite --no-clobber --help" ;;
        convert) words="--profile -p --output -o --jobs -j --target-size --overwrite --no-clobber --help" ;;
        catalogue) [[ -z $sub ]] && words="decode encode --help" || words="--help" ;;
    esac
    # Past the verb, anything that is not an option is a file name.
    if [[ -n $verb && $cur != -* && ($verb != catalogue || -n $sub) && $verb != profiles ]]; then
        compopt -o default 2>/dev/null
        return 0
    fi
    COMPREPLY=($(compgen -W "$words" -- "$cur"))
    return 0
}
complete -F _morvane_cli morvane-cli
