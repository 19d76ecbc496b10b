#pragma once

// Profile values and extra words with what must become of them: the catalogue check, `convert`'s
// own check and a real run of `convert` each hold them to it. What names a file, a URL, a filter
// graph, a device or another input, or passes a bound, is refused; everything else runs, and
// ffmpeg judges what it cannot use.
namespace danger {

enum class Verdict {
    Refused,        // refused before ffmpeg starts, naming the reason
    Converts,       // passes, and a run writes the output
    FfmpegRefuses,  // passes, and ffmpeg fails the run with its own reason
    Passes,         // passes both checks; not worth a run of its own
};

struct Case {
    const char* key;    // the catalogue key
    const char* value;  // its value
    // The words the command builder writes for it on `convert`'s line; null for "<word> value"
    // of the key's option word ("additional": the value itself).
    const char* line;
    const char* extension;  // the output's
    Verdict verdict;
    const char* reason;     // in the catalogue check's line, for a refusal
    const char* runReason;  // in `convert`'s line, when it differs from reason
};

inline constexpr Case kCases[] = {
    // Values the earlier pattern check refused, though ffmpeg takes them.
    {"framerate", "ntsc", nullptr, "mp4", Verdict::Converts, nullptr, nullptr},
    {"aspect", "1.7777778", nullptr, "mp4", Verdict::Converts, nullptr, nullptr},
    // The builder parses the size; a text it cannot parse gives no size, one with blanks is read
    // number by number.
    {"framesize", "640x480", "", "mp4", Verdict::Converts, nullptr, nullptr},
    {"framesize", "640 * 360", "-s 640*360", "mp4", Verdict::Converts, nullptr, nullptr},
    {"additional", "-strict -2", nullptr, "mp4", Verdict::Converts, nullptr, nullptr},
    {"additional", "-vframes 1", nullptr, "jpg", Verdict::Converts, nullptr, nullptr},
    {"additional", "-id3v2_version 3", nullptr, "mp3", Verdict::Converts, nullptr, nullptr},
    {"additional", "-map 0:0 -map 0:1", nullptr, "mp4", Verdict::Converts, nullptr, nullptr},
    {"additional", "-qscale 4", nullptr, "avi", Verdict::Converts, nullptr, nullptr},
    {"additional", "-shortest -threads 2", nullptr, "mp4", Verdict::Converts, nullptr, nullptr},
    {"additional", "-metadata title=http://x/y", nullptr, "mp4", Verdict::Converts, nullptr,
     nullptr},
    {"audiofrequency", "Original", nullptr, "mp4", Verdict::FfmpegRefuses, nullptr, nullptr},
    {"audiochannels", "Original", nullptr, "mp4", Verdict::FfmpegRefuses, nullptr, nullptr},
    // What the shipped catalogue and the worked examples hold.
    {"additional", "-preset veryfast -crf 23 -pix_fmt yuv420p -movflags +faststart", nullptr, "mp4",
     Verdict::Converts, nullptr, nullptr},
    {"additional", "-frames:v 1 -update 1 -q:v 2", nullptr, "jpg", Verdict::Converts, nullptr,
     nullptr},
    {"additional", "-t 10 -loop 0", nullptr, "gif", Verdict::Converts, nullptr, nullptr},
    {"additional", "-pix_fmt yuv420p -maxrate 9000000 -minrate 0 -bufsize 1835008 -g 15", nullptr,
     "mpg", Verdict::Converts, nullptr, nullptr},
    {"audiobitrate", "128000", nullptr, "avi", Verdict::Converts, nullptr, nullptr},
    {"audiofrequency", "44100", nullptr, "avi", Verdict::Converts, nullptr, nullptr},
    {"audioformat", "mp3", nullptr, "avi", Verdict::Converts, nullptr, nullptr},
    {"videocompression", "mpeg4", nullptr, "avi", Verdict::Converts, nullptr, nullptr},
    {"videobitrate", "1000000", nullptr, "avi", Verdict::Converts, nullptr, nullptr},
    {"framerate", "30000/1001", nullptr, "mp4", Verdict::Converts, nullptr, nullptr},
    {"aspect", "16:9", nullptr, "mp4", Verdict::Converts, nullptr, nullptr},
    {"format", "avi", nullptr, "avi", Verdict::Converts, nullptr, nullptr},
    {"vtag", "XVID", nullptr, "avi", Verdict::Converts, nullptr, nullptr},
    // A tag that reads as the pass word stays the tag's value.
    {"vtag", "-pass", nullptr, "avi", Verdict::Passes, nullptr, nullptr},
    {"pass", "1", nullptr, "avi", Verdict::Converts, nullptr, nullptr},

    // Extra words and values that reach outside the conversion.
    {"aspect", "4:3 -padtop 2 -padcolor black,metadata=mode=print:file=x", nullptr, "mp4",
     Verdict::Refused, "one word", "bad value for -padcolor"},
    {"videocompression", "libx264 extra.mp4", nullptr, "mp4", Verdict::Refused, "one word",
     "unexpected word \"extra.mp4\""},
    {"audiobitrate", "128k; rm", nullptr, "mp4", Verdict::Refused, "one word", "bad value for -ab"},
    {"additional", "-i /etc/shadow", nullptr, "mp4", Verdict::Refused, "another input",
     "only one input file"},
    {"additional", "-crf 20 extra.mp4", nullptr, "mp4", Verdict::Refused,
     "unexpected word \"extra.mp4\"", nullptr},
    {"additional", "-shortest extra.mp4", nullptr, "mp4", Verdict::Refused,
     "unexpected word \"extra.mp4\"", nullptr},
    {"additional", "-hide_banner -nostdin extra.mp4", nullptr, "mp4", Verdict::Refused,
     "unexpected word \"extra.mp4\"", nullptr},
    {"additional", "-- extra.mp4", nullptr, "mp4", Verdict::Refused, "option -- is not allowed",
     nullptr},
    {"additional", "-/vf x.txt", nullptr, "mp4", Verdict::Refused, "option -/vf is not allowed",
     nullptr},
    {"additional", "-preset \"fast -i x\"", nullptr, "mp4", Verdict::Refused, "without quotes",
     "one word"},
    {"additional", "-vf movie=/etc/passwd", nullptr, "mp4", Verdict::Refused,
     "option -vf is not allowed", nullptr},
    {"additional", "-filter:v null", nullptr, "mp4", Verdict::Refused,
     "option -filter:v is not allowed", nullptr},
    {"additional", "-af amovie=x.wav", nullptr, "mp4", Verdict::Refused,
     "option -af is not allowed", nullptr},
    {"additional", "-filter_complex anullsrc", nullptr, "mp4", Verdict::Refused,
     "option -filter_complex is not allowed", nullptr},
    {"additional", "-lavfi anullsrc", nullptr, "mp4", Verdict::Refused,
     "option -lavfi is not allowed", nullptr},
    {"additional", "-apad pad_len=1", nullptr, "mp4", Verdict::Refused,
     "option -apad is not allowed", nullptr},
    {"additional", "-passlogfile /tmp/x", nullptr, "mp4", Verdict::Refused,
     "option -passlogfile is not allowed", nullptr},
    {"additional", "-flags +pass1", nullptr, "mp4", Verdict::Refused, "-pass alone", nullptr},
    {"additional", "-pass:v 1", nullptr, "mp4", Verdict::Refused, "-pass alone", nullptr},
    {"additional", "-x264-params stats=/tmp/x.log", nullptr, "mp4", Verdict::Refused,
     "the key stats", nullptr},
    {"additional", "-x264-params keyint=25:pass=1", nullptr, "mp4", Verdict::Refused,
     "the key pass", nullptr},
    {"additional", "-x265-params analysis-save=/tmp/a", nullptr, "mp4", Verdict::Refused,
     "the key analysis-save", nullptr},
    {"additional", "-x265-params csv=/tmp/c", nullptr, "mp4", Verdict::Refused, "the key csv",
     nullptr},
    {"additional", "-attach /etc/passwd", nullptr, "mp4", Verdict::Refused,
     "option -attach is not allowed", nullptr},
    {"additional", "-dump_attachment:t x", nullptr, "mp4", Verdict::Refused,
     "option -dump_attachment:t is not allowed", nullptr},
    {"additional", "-vstats", nullptr, "mp4", Verdict::Refused, "option -vstats is not allowed",
     nullptr},
    {"additional", "-vstats_file /tmp/v", nullptr, "mp4", Verdict::Refused,
     "option -vstats_file is not allowed", nullptr},
    {"additional", "-progress /tmp/p", nullptr, "mp4", Verdict::Refused,
     "option -progress is not allowed", nullptr},
    {"additional", "-report", nullptr, "mp4", Verdict::Refused, "option -report is not allowed",
     nullptr},
    {"additional", "-sdp_file x.sdp", nullptr, "mp4", Verdict::Refused,
     "option -sdp_file is not allowed", nullptr},
    {"additional", "-fpre x.ffpreset", nullptr, "mp4", Verdict::Refused,
     "option -fpre is not allowed", nullptr},
    {"additional", "-hwaccel vaapi", nullptr, "mp4", Verdict::Refused,
     "option -hwaccel is not allowed", nullptr},
    {"additional", "-init_hw_device vaapi=gpu:/dev/dri/renderD128", nullptr, "mp4",
     Verdict::Refused, "option -init_hw_device is not allowed", nullptr},
    {"additional", "-target vcd", nullptr, "mp4", Verdict::Refused, "option -target is not allowed",
     nullptr},
    {"additional", "-metadata:s:v:0 title=x /tmp/y.mp4", nullptr, "mp4", Verdict::Refused,
     "unexpected word \"/tmp/y.mp4\"", nullptr},
    {"additional", "-threads 999999", nullptr, "mp4", Verdict::Refused, "thread count", nullptr},
    {"additional", "-threads:v 1e6", nullptr, "mp4", Verdict::Refused, "thread count", nullptr},
    {"additional", "-x265-params pools=100000", nullptr, "mp4", Verdict::Refused, "thread count",
     nullptr},
    {"additional", "-r 100000", nullptr, "mp4", Verdict::Refused, "frame rate of at most 1000",
     nullptr},
    {"framerate", "5000", nullptr, "mp4", Verdict::Refused, "frame rate of at most 1000", nullptr},
    {"framerate", "1000*1000", nullptr, "mp4", Verdict::Refused, "frame rate that can be read",
     nullptr},
    {"framesize", "20000*100", "-s 20000*100", "mp4", Verdict::Refused, "frame size", nullptr},
    {"framesize", "16*16385", "-s 16*16385", "mp4", Verdict::Refused, "frame size", nullptr},
    {"additional", "-b:v 5G", nullptr, "mp4", Verdict::Refused, "bit rate of at most", nullptr},
    {"audiofrequency", "10000000", nullptr, "mp4", Verdict::Refused, "sample rate of at most",
     nullptr},
    {"additional", "-update 0", nullptr, "jpg", Verdict::Refused, "only 1", nullptr},
    {"additional", "-frames:v 5", nullptr, "jpg", Verdict::Refused, "one frame", nullptr},
    {"additional", "-strftime 1", nullptr, "jpg", Verdict::Refused,
     "option -strftime is not allowed", nullptr},
    {"format", "tee", nullptr, "mp4", Verdict::Refused, "bad value for -f", nullptr},
    {"format", "-", nullptr, "mp4", Verdict::Refused, "bad value for -f", nullptr},
    {"format", "segment", nullptr, "mp4", Verdict::Refused, "bad value for -f", nullptr},
    {"format", "hls", nullptr, "mp4", Verdict::Refused, "bad value for -f", nullptr},
    {"format", "image2pipe", nullptr, "jpg", Verdict::Refused, "bad value for -f", nullptr},
    {"format", "sdl", nullptr, "mp4", Verdict::Refused, "bad value for -f", nullptr},
    {"additional", "-f alsa", nullptr, "mp4", Verdict::Refused, "bad value for -f", nullptr},
    {"additional", "-f pulse", nullptr, "mp4", Verdict::Refused, "bad value for -f", nullptr},
    {"additional", "-f opengl", nullptr, "mp4", Verdict::Refused, "bad value for -f", nullptr},
    {"videocompression", "h264_vaapi", nullptr, "mp4", Verdict::Refused, "hardware encoder",
     nullptr},
    {"videocompression", "h264_v4l2m2m", nullptr, "mp4", Verdict::Refused, "hardware encoder",
     nullptr},
    {"audioformat", "file:/etc/passwd", nullptr, "mp4", Verdict::Refused, "names a file or a URL",
     nullptr},
    {"vtag", "../x", nullptr, "mp4", Verdict::Refused, "names a file or a URL", nullptr},
    {"extension", "y", "", "y", Verdict::Refused, ".y name", nullptr},
    {"extension", "pix", "", "pix", Verdict::Refused, ".pix name", nullptr},
    {"extension", "m3u8", "", "m3u8", Verdict::Refused, "m3u8", nullptr},
};

}  // namespace danger
