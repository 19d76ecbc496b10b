/*
 * Implements the command-line verbs that report instead of converting: listing profiles, probing a
 * source, printing the command a conversion would run, and decoding or scrambling the catalogue
 * file. Results go only to `out`, problems go through CliMessages, and each verb returns an
 * ExitStatus. Command relies on PrepareRequest, which checks the source with DescribeSource before
 * ConversionRequest::Prepare and turns each refusal into a message. A failure of BuildCommandLine
 * goes through ReportStartFailure and DescribeStartFailure. With the ffmpeg flag, Command runs the
 * encoder as a child process in its printing mode and relays what it prints.
 */
#include "cli/CliVerbs.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <ostream>
#include <system_error>
#include <vector>

#include "cli/CliMessages.h"
#include "cli/ProbeReport.h"
#include "contract/EncoderContract.h"
#include "contract/EncoderWordCheck.h"
#include "engine/SizePlanner.h"
#include "engine/StartResult.h"
#include "media/MediaInfo.h"
#include "media/MediaProbe.h"
#include "mvutil/CChildProcess.h"
#include "mvutil/CCommandLineUtil.h"
#include "mvutil/CFileUtil.h"
#include "profiles/CatalogueFile.h"
#include "profiles/ProfileCatalogue.h"
#include "profiles/ProfileValueCheck.h"

namespace {

constexpr std::size_t kSuggestedTitles = 5;
// How long `convert` may take to print an ffmpeg command; it runs nothing.
constexpr int kPrintTimeoutMs = 10000;

// Runs `convert` in its printing mode on the encoder command line's words.
int PrintFfmpegCommand(const std::string& commandLine, std::string& printed, std::string& error) {
    std::vector<std::string> arguments;
    CCommandLineUtil::SplitArguments(commandLine, arguments);
    // The option goes after the first word, the encoder program, so it comes before the encoder's
    // own arguments.
    arguments.insert(arguments.begin() + 1, std::string(EncoderContract::PRINT_FFMPEG_OPTION));
    CChildProcess child;
    // With a separate error stream, Read fills `printed` from the child's output and `error` from
    // its error text.
    if (child.Start(arguments, CChildProcess::kSeparateError) != CChildProcess::Result::Ok) {
        error = "cannot run the encoder " + arguments.front();
        return -1;
    }
    child.CloseInput();
    // Reads until Read stops returning Ok, at the end of output or on a timeout. Each read waits
    // at most kPrintTimeoutMs.
    while (child.Read(printed, error, kPrintTimeoutMs) == CChildProcess::Result::Ok) {
    }
    // A failed wait or a nonzero exit is a failure. The child's own error text is kept when it
    // wrote any, and the generic sentence is used only otherwise.
    if (child.Wait(kPrintTimeoutMs) != CChildProcess::Result::Ok || child.GetExitCode() != 0) {
        if (error.empty()) {
            error = "the encoder " + arguments.front() + " did not print its ffmpeg command";
        }
        return -1;
    }
    return 0;
}

}  // namespace

const char* CliVerbs::Describe(ExitStatus status) {
    switch (status) {
        case ExitStatus::Ok:
            return "done";
        case ExitStatus::Failed:
            return "failed";
        case ExitStatus::Usage:
            return "bad usage or input";
        case ExitStatus::Stopped:
            return "stopped";
    }
    // Reached only by a value outside the named ones, such as one cast from an int.
    return "unknown status";
}

CliVerbs::ExitStatus CliVerbs::Profiles(const ProfileCatalogue& catalogue, ProfilesFormat format,
                                        std::ostream& out, CliMessages& messages) {
    std::vector<std::string> titles;
    catalogue.GetTitles(titles);
    // An empty title list means the catalogue itself is unusable, so this is Failed, not Usage.
    if (titles.empty()) {
        messages.Error("the catalogue " + ProfileCatalogue::GetDefaultPath() +
                       " is missing, unreadable or holds no profiles");
        return ExitStatus::Failed;
    }
    // ordered_json keeps each object's keys in the order they are pushed: title, id, type,
    // extension, description.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const std::string& title : titles) {
        const ProfileItem* item = catalogue.FindItem(title);
        const std::string extension = catalogue.GetItemParameter(title, "extension");
        // A title with a line break or an escape sequence would print as two profiles or
        // rewrite the terminal: the text forms show control characters escaped.
        if (format == PROFILES_TITLES) {
            out << EncoderWordCheck::OneLine(title) << "\n";
        } else if (format == PROFILES_LONG) {
            out << EncoderWordCheck::OneLine(title) << "\n    id "
                << EncoderWordCheck::OneLine(item->name) << ", " << item->typeName << ", ."
                << EncoderWordCheck::OneLine(extension) << "\n";
            if (!item->description.empty()) {
                out << "    " << EncoderWordCheck::OneLine(item->description) << "\n";
            }
        } else {
            // The JSON form keeps the raw strings, because the JSON encoding escapes control
            // characters itself.
            list.push_back({{"title", title},
                            {"id", item->name},
                            {"type", item->typeName},
                            {"extension", extension},
                            {"description", item->description}});
        }
    }
    // The array is written once, after the loop, so the JSON output is a single document.
    if (format == PROFILES_JSON) {
        // Indent 2, non-ASCII kept as is, and the replace handler puts U+FFFD in place of invalid
        // UTF-8 instead of throwing.
        out << list.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
    }
    return ExitStatus::Ok;
}

CliVerbs::ExitStatus CliVerbs::Probe(const std::string& sourcePath, std::ostream& out,
                                     CliMessages& messages) {
    // Checked before probing, so a pipe or device is never handed to the probe and gets a sentence
    // of its own.
    const std::string missing = DescribeSource(sourcePath);
    if (!missing.empty()) {
        messages.Error(missing);
        return ExitStatus::Usage;
    }
    MediaInfo info;
    // Any nonzero probe result is bad input (Usage), described in the probe's own words.
    const int result = MediaProbe::Probe(CFileUtil::GetFullPath(sourcePath), info);
    if (result != 0) {
        messages.Error(sourcePath + ": " + MediaProbe::DescribeResult(result));
        return ExitStatus::Usage;
    }
    out << ProbeReport::ToJson(info) << "\n";
    return ExitStatus::Ok;
}

CliVerbs::ExitStatus CliVerbs::Command(const ProfileCatalogue& catalogue,
                                       const std::string& profileName,
                                       const std::string& sourcePath, const std::string& outputPath,
                                       ConversionRequest::OutputRule rule, bool ffmpeg,
                                       std::ostream& out, CliMessages& messages,
                                       long long sizeLimit) {
    ConversionRequest request(catalogue);
    // Set before BuildCommandLine, because MakeParameters copies the limit into the parameters
    // that build the command.
    request.SetSizeLimit(sizeLimit);
    const ExitStatus prepared =
        PrepareRequest(request, profileName, sourcePath, outputPath, rule, messages);
    if (prepared != ExitStatus::Ok) {
        return prepared;
    }
    std::string commandLine;
    // BuildCommandLine also fills the request's size plan, which is read below.
    const int result = request.BuildCommandLine(commandLine);
    if (result != 0) {
        return ReportStartFailure(result, request, messages);
    }
    // The plan is shown only when a limit was asked for. The leading "# " lets a shell that reads
    // this output skip the line.
    if (sizeLimit > 0) {
        out << "# size plan: " << SizePlanner::Describe(request.GetSizePlan()) << "\n";
    }
    if (!ffmpeg) {
        out << commandLine << "\n";
        return ExitStatus::Ok;
    }
    std::string printed;
    std::string error;
    if (PrintFfmpegCommand(commandLine, printed, error) != 0) {
        messages.Error(error);
        return ExitStatus::Failed;
    }
    // Written exactly as the encoder printed it, with no newline added here.
    out << printed;
    return ExitStatus::Ok;
}

CliVerbs::ExitStatus CliVerbs::CatalogueDecode(const std::string& scrambledPath, std::ostream& out,
                                               CliMessages& messages) {
    std::string xml;
    const CatalogueFile::Result result = CatalogueFile::Decode(scrambledPath, xml);
    if (result != CatalogueFile::Result::Ok) {
        messages.Error(scrambledPath + ": " + CatalogueFile::Describe(result));
        return ExitStatus::Failed;
    }
    out << xml;
    return ExitStatus::Ok;
}

CliVerbs::ExitStatus CliVerbs::CatalogueEncode(const std::string& xmlPath,
                                               const std::string& scrambledPath,
                                               CliMessages& messages) {
    // The scrambled file written over the plain one would lose the catalogue.
    std::error_code ignored;
    namespace fs = std::filesystem;
    // weakly_canonical resolves "." and ".." and links in the parts that exist, so two spellings
    // of one file compare equal even when the target does not exist yet.
    const fs::path source = fs::weakly_canonical(CFileUtil::GetFullPath(xmlPath), ignored);
    const fs::path target = fs::weakly_canonical(CFileUtil::GetFullPath(scrambledPath), ignored);
    // equivalent also catches a hard link. With the error code it gives false instead of throwing
    // when the target is missing.
    if (source == target || fs::equivalent(source, target, ignored)) {
        messages.Error("the scrambled catalogue " + scrambledPath + " would replace its source " +
                       xmlPath + "; name another file");
        return ExitStatus::Usage;
    }
    int profiles = 0;
    // These callbacks forward each warning and failure from the encoder with its path in front.
    const auto warning = [&messages](const std::string& path, const std::string& text) {
        messages.Warning(path + ": " + text);
    };
    const auto failure = [&messages](const std::string& path, const std::string& text) {
        messages.Error(path + ": " + text);
    };
    // No message is written here: a failure reaches the user only through the failure callback.
    if (CatalogueFile::EncodeReporting(xmlPath, scrambledPath, profiles, warning, failure) !=
        CatalogueFile::Result::Ok) {
        return ExitStatus::Failed;
    }
    // A Note, so --quiet silences the count. EncodeReporting fills `profiles`.
    messages.Note("wrote " + std::to_string(profiles) + " profiles to " + scrambledPath);
    return ExitStatus::Ok;
}

CliVerbs::ExitStatus CliVerbs::PrepareRequest(
    ConversionRequest& request, const std::string& profileName, const std::string& sourcePath,
    const std::string& outputPath, ConversionRequest::OutputRule rule, CliMessages& messages) {
    // DescribeSource runs first, so its specific sentences (pipe, device, permission) take
    // precedence. The NoSource and SourceIsFolder cases below still answer if Prepare then finds
    // otherwise.
    const std::string problem = DescribeSource(sourcePath);
    if (!problem.empty()) {
        messages.Error(problem);
        return ExitStatus::Usage;
    }
    switch (request.Prepare(profileName, sourcePath, outputPath, rule)) {
        case ConversionRequest::Result::Ok:
            break;
        case ConversionRequest::Result::NoSource:
        case ConversionRequest::Result::SourceIsFolder:
            messages.Error("no such file: " + sourcePath);
            return ExitStatus::Usage;
        // OutputExists comes only with the NO_CLOBBER rule, hence the option named in the message.
        case ConversionRequest::Result::OutputExists:
            messages.Error(request.GetOutputPath() +
                           " exists already (--no-clobber); nothing was converted");
            return ExitStatus::Usage;
        case ConversionRequest::Result::OutputIsSource:
            messages.Error("the output " + request.GetOutputPath() +
                           " is the source itself; choose another name");
            return ExitStatus::Usage;
        case ConversionRequest::Result::NoOutputFolder:
            // The output is quoted as typed, since the folder named in it is what does not exist.
            messages.Error("no such folder: " + outputPath);
            return ExitStatus::Usage;
        case ConversionRequest::Result::OutputFolderUnwritable:
            messages.Error("cannot write in the folder " + outputPath + ": " +
                           request.GetFolderProblem());
            return ExitStatus::Usage;
        case ConversionRequest::Result::AmbiguousProfile:
            // The candidates go on the raw stream, indented and without the prefix, as a
            // continuation of the error line.
            messages.Error("\"" + profileName + "\" could be any of these profiles:");
            for (const std::string& title : request.GetProfileMatches()) {
                messages.Stream() << "  " << title << "\n";
            }
            return ExitStatus::Usage;
        case ConversionRequest::Result::UnknownProfile: {
            const std::vector<std::string> nearest = request.SuggestTitles(kSuggestedTitles);
            // No suggestions at all means the catalogue holds no titles, which is reported as
            // such.
            if (nearest.empty()) {
                messages.Error("no profile is called \"" + profileName + "\": the catalogue " +
                               ProfileCatalogue::GetDefaultPath() + " holds none");
                return ExitStatus::Usage;
            }
            messages.Error("no profile is called \"" + profileName + "\"; the nearest are:");
            for (const std::string& title : nearest) {
                messages.Stream() << "  " << title << "\n";
            }
            messages.Stream() << "(\"morvane-cli profiles\" lists them all)\n";
            return ExitStatus::Usage;
        }
    }
    // When the user gave an id or a beginning, the resolved title is shown, but only with
    // --verbose.
    if (request.GetProfileTitle() != profileName) {
        messages.Detail("profile \"" + request.GetProfileTitle() + "\"");
    }
    const std::string extension = request.GetForeignExtension();
    // A foreign extension is a warning, not a refusal: the conversion goes on, and the content
    // keeps the profile's format.
    if (!extension.empty()) {
        messages.Warning("the output " + request.GetOutputPath() + " does not end in ." +
                         extension + ", the profile's extension; its content is " + extension);
    }
    return ExitStatus::Ok;
}

std::string CliVerbs::DescribeStartFailure(int result, const ConversionRequest& request) {
    // The case labels must be constant expressions, so ToCode is usable at compile time.
    switch (result) {
        case ToCode(StartResult::NoAudio):
            return "the profile \"" + request.GetProfileTitle() + "\" needs a sound track, and " +
                   request.GetSourcePath() + " has none that can be decoded";
        case ToCode(StartResult::BadProfile):
            // Runs ProfileValueCheck on the request's own parameters to say which value is wrong.
            return "the profile \"" + request.GetProfileTitle() +
                   "\" cannot be run: " + ProfileValueCheck::Check(request.MakeParameters());
        case ToCode(StartResult::NoVideo):
            return "the profile \"" + request.GetProfileTitle() + "\" needs a picture, and " +
                   request.GetSourcePath() + " has no video stream that can be decoded";
        case ToCode(StartResult::SizeUnreachable):
            // The plan's refusal text is used when it has one, and the generic start-result
            // wording otherwise.
            return request.GetSourcePath() + ": " +
                   (request.GetSizePlan().refusal.empty() ? DescribeStartResult(result)
                                                          : request.GetSizePlan().refusal);
        case ToCode(StartResult::OutputIsSource):
            return "the output " + request.GetOutputPath() +
                   " is the source itself; choose another name";
        case ToCode(StartResult::OutputNotFile):
            return CFileUtil::DescribeOutputProblem(request.GetOutputPath());
        case ToCode(StartResult::OutputFolderUnwritable): {
            // The folder is derived again from the output path, because the request's folder
            // problem is set only when a folder was given as the output.
            const std::string folder = CFileUtil::GetParentFolder(request.GetOutputPath());
            return "cannot write in the folder " + folder + ": " +
                   CFileUtil::GetFolderWriteError(folder);
        }
        // Any other code is taken as a probe failure and mapped back to the probe's result for its
        // wording.
        default:
            return request.GetSourcePath() + ": " +
                   MediaProbe::DescribeResult(ProbeResultOf(result));
    }
}

CliVerbs::ExitStatus CliVerbs::ReportStartFailure(int result, const ConversionRequest& request,
                                                  CliMessages& messages) {
    // Every start failure is Usage, because it comes from the source or the request, not from a
    // run.
    messages.Error(DescribeStartFailure(result, request));
    return ExitStatus::Usage;
}

std::string CliVerbs::DescribeSource(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    // The error-code form of status does not throw. It follows links, so a link to a regular file
    // counts as regular.
    const fs::file_status status = fs::status(CFileUtil::GetFullPath(path), error);
    switch (status.type()) {
        case fs::file_type::not_found:
            return "no such file: " + path;
        case fs::file_type::regular:
            // Existence alone does not mean the file can be opened, so readability is checked too,
            // and only 1 counts as readable.
            return CFileUtil::GetIsFileCanRead(CFileUtil::GetFullPath(path)) == 1
                       ? std::string()
                       : path + " cannot be read: permission denied";
        case fs::file_type::directory:
            return path + " is a folder; give one media file";
        case fs::file_type::fifo:
            return path + " is a pipe, not a media file";
        case fs::file_type::block:
        case fs::file_type::character:
            return path + " is a device, not a media file";
        // none comes back when the status itself could not be read, such as a parent folder
        // without search permission; `error` then holds the system's reason.
        case fs::file_type::none:
        case fs::file_type::unknown:
            return path + " cannot be reached: " + error.message();
        // Sockets and any other kinds land here.
        default:
            return path + " is not a regular file";
    }
}
