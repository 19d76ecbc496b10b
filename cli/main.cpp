// morvane-cli: the conversion engine from a terminal, for people and scripts. Standard output
// carries the results and nothing else; messages go to standard error.
#include <CLI/CLI.hpp>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli/CliMessages.h"
#include "cli/CliVerbs.h"
#include "cli/ConvertVerb.h"
#include "cli/TitleMatcher.h"
#include "contract/BitRate.h"
#include "engine/EngineObjects.h"
#include "engine/SizeLimitText.h"
#include "mvutil/CStopRequests.h"
#include "profiles/ProfileCatalogue.h"

namespace {

// Every verb's options write into this one struct. Only the fields of the verb that was parsed
// matter, and the rest keep their defaults.
struct Arguments {
    bool quiet = false;
    bool verbose = false;
    bool json = false;
    bool longList = false;
    bool ffmpeg = false;
    bool overwrite = false;
    bool noClobber = false;
    int jobs = 0;
    std::string profile;
    std::string source;
    std::vector<std::string> words;  // convert: SOURCE... [OUTPUT]
    std::string output;
    // Used by catalogue decode when FILE is left out, and shown as its default in the help;
    // catalogue encode requires FILE.
    std::string catalogueFile = ProfileCatalogue::GetDefaultPath();
    std::string xml;
    std::optional<std::string> targetSize;  // given, even empty, it must be a size
};

// The shared tail of every help footer, appended by Footer after the examples.
const char* const kExitStatuses =
    "\nExit status:\n"
    "  0    done\n"
    "  1    failed (the reason is shown)\n"
    "  2    bad usage or input: an unknown verb, option or profile, a missing or unusable file\n";

// Only the program's own help and convert pass stoppable, which adds the 130 line.
std::string Footer(const std::string& examples, bool stoppable = false) {
    return "\nExamples:\n" + examples + kExitStatuses +
           (stoppable ? "  130  stopped with Ctrl-C; every output is finalised\n" : "");
}

// The text in lines of at most 78 characters, broken at spaces.
std::string Wrapped(const std::string& text) {
    std::string lines;
    std::size_t lineStart = 0;
    std::size_t lastSpace = std::string::npos;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An existing line break starts a new line, so breaks already in the text are kept and the
        // next line is measured from them.
        if (text[i] == '\n') {
            lineStart = i + 1;
            lastSpace = std::string::npos;
        } else if (text[i] == ' ') {
            lastSpace = i;
        }
        lines += text[i];
        // Once the current line has run past 78 characters, the last space seen on it becomes a
        // line break. A line with no space runs on unbroken until a space appears.
        if (i - lineStart >= 78 && lastSpace != std::string::npos) {
            lines[lastSpace] = '\n';
            lineStart = lastSpace + 1;
            lastSpace = std::string::npos;
        }
    }
    // The added newline ends the last line of the footer text.
    return lines + "\n";
}

// The two flags exclude each other, so CLI11 rejects a command line with both. Run turns whichever
// was given into the conversion's output rule.
void AddOutputRule(CLI::App* verb, Arguments& arguments) {
    CLI::Option* overwrite =
        verb->add_flag("--overwrite", arguments.overwrite, "replace an existing output file");
    verb->add_flag("--no-clobber", arguments.noClobber,
                   "refuse (exit status 2) when the output file exists; without either, an "
                   "existing output keeps its name and the new file gets a free one")
        ->excludes(overwrite);
}

void AddProfile(CLI::App* verb, Arguments& arguments) {
    verb->add_option("--profile,-p", arguments.profile,
                     "profile title, id or the unique beginning of either, in any letter case "
                     "(\"morvane-cli profiles --long\" lists them)")
        ->required();
}

// The target is an optional, so Run can tell an absent option from an empty value and refuse the
// empty value as no size.
void AddTargetSize(CLI::App* verb, Arguments& arguments) {
    verb->add_option("--target-size", arguments.targetSize,
                     std::string("the most each output may take, such as 10M, 9.5MB or 8MiB (") +
                         SizeLimitText::DescribeUnits() +
                         "); the rates, the frame size and the passes are planned to fill it, "
                         "and an output that still comes out larger is made again or refused")
        ->type_name("SIZE");
}

// Every verb below `app`, parsed or not.
std::vector<CLI::App*> Verbs(CLI::App* app) {
    // The predicate accepts every verb, so this works before parsing, when none has been chosen
    // yet.
    return app->get_subcommands([](CLI::App*) { return true; });
}

// The option of the verb or of a verb above it that has this name ("--profile" or "-p").
const CLI::Option* FindOption(CLI::App* verb, const std::string& name,
                              std::vector<std::string>& known) {
    // Climbs from the verb to the program, so the program's own options, such as -q given after
    // the verb, are found too. Every name seen before a match goes into known, which feeds the
    // suggestion when nothing matches.
    for (CLI::App* level = verb; level != nullptr; level = level->get_parent()) {
        for (const CLI::Option* option : level->get_options()) {
            for (const std::string& lname : option->get_lnames()) {
                known.push_back("--" + lname);
            }
            for (const std::string& sname : option->get_snames()) {
                known.push_back("-" + sname);
            }
            if (option->check_name(name)) {
                return option;
            }
        }
    }
    return nullptr;
}

std::string Suggestion(const std::string& word, const std::vector<std::string>& known) {
    // Any one letter is a single edit from any other: no guess for short options.
    if (word.size() <= 2) {
        return {};
    }
    // Returns empty when no known name is close enough, and then nothing is added to the message.
    const std::string nearest = TitleMatcher::FindNearestWord(word, known);
    return nearest.empty() ? std::string() : "; did you mean " + nearest + "?";
}

// Names an unknown verb or option before the parser can misread it (a mistyped option would
// otherwise be reported as a missing required one). Empty when nothing is wrong; `verb` ends
// as the deepest verb named.
std::string FindUnknownWord(CLI::App& app, int argc, char** argv, CLI::App*& verb) {
    // Starts at the program and descends one level each time a word names a verb below the current
    // one.
    verb = &app;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        // After "--" every word is positional, so nothing more is checked.
        if (word == "--") {
            break;
        }
        if (word.size() > 1 && word[0] == '-') {
            const bool isLong = word[1] == '-';
            // A long option is compared without its "=value". A short one is compared by its first
            // letter only, so "-j4" is looked up as "-j".
            const std::string name = isLong ? word.substr(0, word.find('=')) : word.substr(0, 2);
            std::vector<std::string> known;
            const CLI::Option* option = FindOption(verb, name, known);
            if (option == nullptr) {
                return "unknown option " + name +
                       (verb == &app ? std::string() : " for " + verb->get_name()) +
                       Suggestion(name, known);
            }
            // Whether the option takes a value decides whether the next command-line word is that
            // value and must be skipped.
            const bool takesValue = option->get_items_expected_max() > 0;
            if (isLong) {
                // "--jobs 4" skips the 4; "--jobs=4" skips nothing.
                i += takesValue && word.find('=') == std::string::npos ? 1 : 0;
                continue;
            }
            // Short flags may be joined ("-qv"); a short option takes the rest as its value.
            bool consumed = takesValue;
            // Each joined letter is looked up until one takes a value. That letter consumes the
            // rest of the word, or the next word if it is the last letter: "-qj 4" skips the 4,
            // while "-qj4" skips nothing.
            for (std::size_t at = 2; !consumed && at < word.size(); ++at) {
                const std::string next = std::string("-") + word[at];
                const CLI::Option* joined = FindOption(verb, next, known);
                if (joined == nullptr) {
                    return "unknown option " + next + Suggestion(next, known);
                }
                consumed = joined->get_items_expected_max() > 0;
                i += consumed && at + 1 == word.size() ? 1 : 0;
            }
            // A lone "-j" followed by "4" takes the next word as its value.
            i += takesValue && word.size() == 2 ? 1 : 0;
            continue;
        }
        // A word that is not an option can only be a verb name while the current verb has verbs
        // below it. Under probe, for example, every such word is positional.
        const std::vector<CLI::App*> verbs = Verbs(verb);
        if (verbs.empty()) {
            continue;  // a positional argument
        }
        std::vector<std::string> names;
        for (CLI::App* candidate : verbs) {
            names.push_back(candidate->get_name());
            if (candidate->get_name() == word) {
                verb = candidate;
                break;
            }
        }
        // verb changes only when a name matches, so a verb whose name still differs from the word
        // means this level has no verb of that name.
        if (verb->get_name() != word) {
            return "unknown verb \"" + word + "\"" +
                   (verb == &app ? std::string() : " for " + verb->get_name()) +
                   Suggestion(word, names);
        }
    }
    return {};
}

// "morvane-cli catalogue encode"
std::string FullName(CLI::App* verb) {
    std::string name;
    for (CLI::App* level = verb; level != nullptr; level = level->get_parent()) {
        // Each level's name goes in front while climbing, so the top-level program name ends up
        // first.
        name = level->get_name() + (name.empty() ? "" : " " + name);
    }
    return name;
}

// Parses the command line and runs its verb.
CliVerbs::ExitStatus Run(int argc, char** argv) {
    CLI::App app{"Converts video and audio files with the profiles of Morvane's catalogue.",
                 "morvane-cli"};
    app.set_version_flag("--version", "morvane-cli " MORVANE_VERSION);
    // Exactly one verb is required, so a command line of options alone fails to parse.
    app.require_subcommand(1);
    // The program's own options are also taken after the verb.
    app.fallthrough();
    Arguments arguments;
    CLI::Option* quiet =
        app.add_flag("-q,--quiet", arguments.quiet, "show errors and warnings only, no progress");
    app.add_flag("-v,--verbose", arguments.verbose, "show what is done, file by file")
        ->excludes(quiet);
    app.footer(
        Footer("  morvane-cli profiles --long\n"
               "  morvane-cli probe clip.mkv\n"
               "  morvane-cli convert -p mp3-192 *.wav -o converted/\n"
               "  morvane-cli VERB --help        how each verb is used\n",
               true));

    CLI::App* profiles = app.add_subcommand(
        "profiles", "List the catalogue's profiles, sorted by title as the window lists them");
    // --json and --long exclude each other. Run also checks json first, so JSON output wins the
    // mode choice.
    CLI::Option* json = profiles->add_flag(
        "--json", arguments.json, "a JSON array of title, id, type, extension and description");
    profiles
        ->add_flag("-l,--long", arguments.longList,
                   "each title with its id, type, "
                   "extension and description")
        ->excludes(json);
    profiles->footer(
        Footer("  morvane-cli profiles\n"
               "  morvane-cli profiles --long\n"
               "  morvane-cli profiles --json | jq -r '.[].id'\n"));

    CLI::App* probe = app.add_subcommand("probe", "Print the media facts of a file as JSON");
    probe->add_option("SOURCE", arguments.source, "the file to probe")->required();
    probe->footer(
        Footer("  morvane-cli probe clip.mkv\n"
               "  morvane-cli probe song.flac | jq .duration\n"));

    CLI::App* command = app.add_subcommand(
        "command", "Print the encoder command line a conversion would run; nothing is run");
    AddProfile(command, arguments);
    command->add_option("SOURCE", arguments.source, "the file to convert")->required();
    // OUTPUT is optional here, unlike SOURCE; when it is empty the output is proposed beside the
    // source.
    command->add_option("OUTPUT", arguments.output,
                        "the output file, or a folder for it; without it the output is "
                        "proposed beside the source as the window does");
    command->add_flag("--ffmpeg", arguments.ffmpeg,
                      "print the ffmpeg command the encoder would run instead, quoted for a "
                      "POSIX shell so that it can be pasted");
    AddOutputRule(command, arguments);
    AddTargetSize(command, arguments);
    command->footer(
        Footer("  morvane-cli command -p \"MKV H.264/AAC - Same size as source\" "
               "clip.mov\n"
               "  morvane-cli command -p mp3-192 --ffmpeg song.wav out.mp3\n"
               "  morvane-cli command -p webm-vp9-720p --target-size 25M talk.mkv\n"));

    CLI::App* convert = app.add_subcommand(
        "convert", "Convert files with a profile, showing the progress; Ctrl-C stops them");
    AddProfile(convert, arguments);
    // Collects every remaining word. Run later splits off a second word as the output when no
    // --output is given.
    convert
        ->add_option("SOURCE", arguments.words,
                     "the files to convert; two words without --output are SOURCE OUTPUT, "
                     "the output file or a folder for it")
        ->required();
    convert->add_option("-o,--output", arguments.output,
                        "the output file for one source, or the folder for every output; "
                        "without it each output is proposed beside its source");
    // CLI11 rejects a value outside 1 to 256. Left at 0, the option leaves the choice to
    // ConvertVerb.
    convert
        ->add_option("-j,--jobs", arguments.jobs,
                     "conversions at once; by default one per core for audio profiles, "
                     "whose encoders use one core each, and one for video")
        ->check(CLI::Range(1, 256));
    AddOutputRule(convert, arguments);
    AddTargetSize(convert, arguments);
    convert->footer(
        Footer("  morvane-cli convert -p \"MP3 - 192 kbit/s\" song.wav\n"
               "  morvane-cli convert -p mp4-h264-720p clip.mov ~/Videos/\n"
               "  morvane-cli convert -p mp3-192 --jobs 2 *.wav -o converted/\n"
               "  morvane-cli convert -p mp4-h264-720p --target-size 10M clip.mov\n"
               "  morvane-cli convert -q --no-clobber -p \"mp3 - 320\" in.wav out.mp3\n",
               true) +
        "\nEvery source is checked before anything runs. A run whose encoder makes no\n"
        "progress (neither time nor bytes written) for 60 s is ended and fails, and so is an\n"
        "encoder that stops answering: StallLimit in section [convert] sets the seconds (0:\n"
        "never). ProbeTimeout (10 s) bounds the reading of each source; QuitGrace (20 s) and\n"
        "TerminateGrace (3 s) may shorten the stop. They are read from\n"
        "~/.config/morvane/config.ini ($XDG_CONFIG_HOME) first, then from the program\n"
        "folder's config/config.ini.\n");

    CLI::App* catalogue =
        app.add_subcommand("catalogue", "Read or write a scrambled profile catalogue");
    // The catalogue verb alone does nothing, so one of decode or encode must follow it.
    catalogue->require_subcommand(1);
    CLI::App* decode =
        catalogue->add_subcommand("decode", "Print the plain XML of a scrambled catalogue");
    decode->add_option("FILE", arguments.catalogueFile, "the scrambled catalogue")
        ->capture_default_str();
    decode->footer(Footer("  morvane-cli catalogue decode > pfile.xml\n"));
    CLI::App* encode =
        catalogue->add_subcommand("encode", "Check a plain XML catalogue and write it scrambled");
    encode->add_option("XML", arguments.xml, "the plain catalogue")->required();
    encode
        ->add_option("FILE", arguments.catalogueFile,
                     "the scrambled catalogue to write; name the program's own (" +
                         ProfileCatalogue::GetDefaultPath() + ") to replace it")
        ->required();
    // Only this footer's extra text is wrapped, since the bit-rate units list comes from BitRate
    // and has no line breaks of its own.
    encode->footer(Footer("  morvane-cli catalogue encode mine.xml mine.cf\n") +
                   Wrapped("\nA profile's bit rates (audiobitrate, videobitrate, -maxrate, "
                           "-bufsize): " +
                           std::string(BitRate::kUnits) + "."));
    catalogue->footer(
        Footer("  morvane-cli catalogue decode > pfile.xml\n"
               "  morvane-cli catalogue encode pfile.xml pfile.cf\n"));

    // Usage errors are reported at normal level, because -q and -v are not known until parsing
    // succeeds.
    CliMessages usage(std::cerr, CliMessages::NORMAL, CliMessages::WantsColour());
    // Without a verb, the help goes to standard error and the run counts as bad usage, so standard
    // output stays empty.
    if (argc < 2) {
        std::cerr << app.help();
        return CliVerbs::ExitStatus::Usage;
    }
    CLI::App* named = &app;
    // This runs before parse, so a mistyped option is named instead of being reported as a missing
    // required one. named also picks the verb whose --help the message points to.
    const std::string unknown = FindUnknownWord(app, argc, argv, named);
    try {
        if (!unknown.empty()) {
            // Thrown as a CLI11 parse error so that it is reported through the same catch as the
            // parser's own errors.
            throw CLI::ExtrasError(unknown, CLI::ExitCodes::ExtrasError);
        }
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // Help and version are results.
        if (error.get_exit_code() == 0) {
            // app.exit prints the help or the version text that the error carries.
            app.exit(error);
            return CliVerbs::ExitStatus::Ok;
        }
        // Parser messages get the verb's name in front. The unknown-word message already names the
        // verb, so it is shown as it is.
        usage.Error(unknown.empty() && named != &app ? named->get_name() + ": " + error.what()
                                                     : std::string(error.what()));
        usage.Stream() << "(\"" << FullName(named) << " --help\" shows how it is used)\n";
        return CliVerbs::ExitStatus::Usage;
    }

    // Quiet is checked first, though -q and -v already exclude each other.
    CliMessages messages(std::cerr,
                         arguments.quiet     ? CliMessages::QUIET
                         : arguments.verbose ? CliMessages::VERBOSE
                                             : CliMessages::NORMAL,
                         CliMessages::WantsColour());
    // With neither flag, PROFILE_RULE applies, under which an existing output keeps its name and
    // the new file gets a free one, as the --no-clobber help says.
    const ConversionRequest::OutputRule rule = arguments.overwrite ? ConversionRequest::OVERWRITE
                                               : arguments.noClobber
                                                   ? ConversionRequest::NO_CLOBBER
                                                   : ConversionRequest::PROFILE_RULE;
    // The catalogue verbs return before EngineObjects is created and before --target-size is
    // checked; they need neither.
    if (*decode) {
        return CliVerbs::CatalogueDecode(arguments.catalogueFile, std::cout, messages);
    }
    if (*encode) {
        return CliVerbs::CatalogueEncode(arguments.xml, arguments.catalogueFile, messages);
    }
    // Stays 0 when --target-size is not given.
    long long sizeLimit = 0;
    // Only a given target is parsed, and an unparsable one ends the run as bad usage before any
    // engine object exists.
    if (arguments.targetSize && !SizeLimitText::Parse(*arguments.targetSize, sizeLimit)) {
        messages.Error("--target-size: \"" + *arguments.targetSize + "\" is no size; write it as " +
                       "10M, 9.5MB or 8MiB (" + SizeLimitText::DescribeUnits() + ")");
        return CliVerbs::ExitStatus::Usage;
    }
    // Every process-wide object, created here and released in reverse order on the way out.
    const EngineObjects objects;
    CliVerbs::ExitStatus status = CliVerbs::ExitStatus::Usage;
    if (*profiles) {
        // The listing mode comes from the flags in order: JSON, then long, then titles only.
        status = CliVerbs::Profiles(*ProfileCatalogue::GetInstance(),
                                    arguments.json       ? CliVerbs::PROFILES_JSON
                                    : arguments.longList ? CliVerbs::PROFILES_LONG
                                                         : CliVerbs::PROFILES_TITLES,
                                    std::cout, messages);
    } else if (*probe) {
        status = CliVerbs::Probe(arguments.source, std::cout, messages);
    } else if (*command) {
        status = CliVerbs::Command(*ProfileCatalogue::GetInstance(), arguments.profile,
                                   arguments.source, arguments.output, rule, arguments.ffmpeg,
                                   std::cout, messages, sizeLimit);
    } else if (*convert) {
        ConvertVerb::Options options;
        options.profile = arguments.profile;
        options.sources = arguments.words;
        options.output = arguments.output;
        options.rule = rule;
        options.jobs = arguments.jobs;
        options.sizeLimit = sizeLimit;
        // Two words without --output keep their old meaning: SOURCE OUTPUT.
        if (options.output.empty() && options.sources.size() == 2) {
            // "convert a.wav b.mp3" becomes source a.wav with output b.mp3. One word, or three or
            // more, all stay sources.
            options.output = options.sources.back();
            options.sources.pop_back();
        }
        // From here on Ctrl-C (and SIGTERM, SIGHUP) is a request to stop, not the end.
        CStopRequests stops;
        // The lambda reports true once stops has recorded a termination signal. stops lives until
        // Run returns, so the lambda's reference outlasts the call.
        status = ConvertVerb::Run(
            *ProfileCatalogue::GetInstance(), options,
            [&stops] { return stops.GetTerminationSignal() != 0; }, std::cout, messages);
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // The value of the ExitStatus Run returns becomes the process's exit status.
    return static_cast<int>(Run(argc, argv));
}
