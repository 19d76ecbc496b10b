# Shared by the end-to-end comparisons against ffmpeg (sourced, not run).

# make_720p_source PATH: the 20-second 720p H.264/AAC clip the comparisons encode.
make_720p_source() {
    ffmpeg -nostdin -hide_banner -loglevel error -y \
        -f lavfi -i testsrc2=size=1280x720:rate=25:duration=20 \
        -f lavfi -i sine=frequency=440:sample_rate=44100:duration=20 \
        -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac "$1"
}

# direct_720p_words SOURCE OUTPUT: sets ffmpeg_words to the ffmpeg command the encoder program
# makes of the line the engine writes for the catalogue's 720p H.264/AAC MP4 profile on that
# clip, so ffmpeg alone does the same work.
direct_720p_words() {
    ffmpeg_words=(-hide_banner -nostats -y -i "file:$1" -map '0:v:0?' -map '0:a:0?'
        -map_metadata 0 -map_chapters 0 -b:a 160000 -ac 2 -ar 48000
        -c:a aac -c:v libx264 -aspect 16:9 -vf scale=1280:720,setsar=1
        -preset veryfast -crf 23 -pix_fmt yuv420p -movflags +faststart -f mp4 "file:$2")
}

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
