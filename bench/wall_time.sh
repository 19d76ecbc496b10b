# Shared by the end-to-end comparisons (sourced, not run).

# alternate ROUNDS FIRST SECOND: runs the two commands ROUNDS times each, alternating which goes
# first, so that a busy moment of the machine or a warm cache falls on both alike.
alternate() {
    local rounds=$1 first=$2 second=$3 i
    for ((i = 0; i < rounds; i++)); do
        if ((i % 2 == 0)); then
            "$first"
            "$second"
        else
            "$second"
            "$first"
        fi
    done
}

# summary TIME...: the fastest and the median of the times. The fastest run is the one least
# disturbed by other work on the machine.
summary() { printf '%s\n' "$@" | sort -n | awk '{ t[NR] = $1 } END { print t[1], t[int((NR + 1) / 2)] }'; }
