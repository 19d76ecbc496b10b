/*
 * Prints the shell command a run of convert would execute. Format translates the words, probes the
 * source under the configured probe deadline and adds the input options it allows, then Join
 * quotes each argument with Quote. A two-pass run becomes one line that makes a temporary pass-log
 * folder, runs both passes and removes the folder.
 */
#include "encoder/FfmpegCommandPrinter.h"

#include "encoder/EncoderSettings.h"
#include "encoder/OptionTranslator.h"
#include "encoder/SourceCheck.h"

namespace {

// Stands for the private pass-log folder, which exists only while a run goes on.
const std::string kPassFolder = std::string(1, '\x01') + "pass-folder";

// Arguments starting with the pass-folder prefix print as "$passlog" followed by the quoted rest,
// so the shell expands the folder mktemp made; the rest "/pass" has only safe characters and
// prints as "$passlog"/pass.
std::string Join(const std::string& ffmpeg, const std::vector<std::string>& arguments) {
    std::string line = FfmpegCommandPrinter::Quote(ffmpeg);
    for (const std::string& argument : arguments) {
        line += " ";
        if (argument.rfind(kPassFolder, 0) == 0) {
            line +=
                "\"$passlog\"" + FfmpegCommandPrinter::Quote(argument.substr(kPassFolder.size()));
        } else {
            line += FfmpegCommandPrinter::Quote(argument);
        }
    }
    return line;
}

}  // namespace

int FfmpegCommandPrinter::Format(const std::vector<std::string>& words, const std::string& ffmpeg,
                                 std::string& line, std::string& error) {
    OptionTranslator::Result translation;
    // The prefix is passed only when the words need a pass log; otherwise no argument carries the
    // pass-folder marker.
    const std::string prefix = OptionTranslator::UsesPassLog(words) ? kPassFolder + "/pass" : "";
    // The source is read as a run reads it, so that the line shows the same mapping and input
    // options.
    SourceCheck source(EncoderSettings().GetProbeDeadlineMs());
    if (OptionTranslator::Translate(words, prefix, translation, source.Reader()) !=
        OptionTranslator::kOk) {
        error = translation.error;
        return -1;
    }
    // Read follows Translate because it needs the source path the translation found; a refusal by
    // the input policy ends Format with that refusal as the error.
    source.Read(translation.sourcePath);
    error = source.GetRefusal();
    if (!error.empty()) {
        return -1;
    }
    // Both argument lists get the input options; firstPass stays empty for a one-pass run, whose
    // single command is then the whole line.
    source.AddInputOptions(translation.arguments);
    source.AddInputOptions(translation.firstPass);
    if (translation.firstPass.empty()) {
        line = Join(ffmpeg, translation.arguments);
        return 0;
    }
    // The second pass runs only after the first succeeds (&&), while rm after ';' runs whatever
    // the passes returned.
    line = "passlog=$(mktemp -d) && " + Join(ffmpeg, translation.firstPass) + " && " +
           Join(ffmpeg, translation.arguments) + "; rm -rf \"$passlog\"";
    return 0;
}

// Words of safe characters only print bare; any other word, the empty one included, is wrapped in
// single quotes with each inner quote written as '\'', so it's becomes 'it'\''s'.
std::string FfmpegCommandPrinter::Quote(const std::string& word) {
    static const std::string safe =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-+=./:,@%";
    if (!word.empty() && word.find_first_not_of(safe) == std::string::npos) {
        return word;
    }
    std::string quoted = "'";
    for (const char c : word) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}
