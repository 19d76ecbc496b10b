// morvane-cli: the conversion engine from a terminal, for people and scripts. Standard output
// carries the results and nothing else; messages go to standard error.
#include <CLI/CLI.hpp>
#include <iostream>
#include <string>

#include "cli/CliVerbs.h"
#include "cli/ConvertVerb.h"
#include "engine/EngineObjects.h"
#include "mvutil/CStopRequests.h"
#include "profiles/ProfileCatalogue.h"

namespace {

struct Arguments {
    std::string profile;
    std::string source;
    std::string output;
    std::string catalogueFile = ProfileCatalogue::GetDefaultPath();
    std::string xml;
};

void AddConversionArguments(CLI::App* verb, Arguments& arguments) {
    verb->add_option("--profile,-p", arguments.profile,
                     "profile title, exactly as \"morvane-cli profiles\" lists it")
        ->required();
    verb->add_option("SOURCE", arguments.source, "the file to convert")->required();
    verb->add_option("OUTPUT", arguments.output,
                     "the output file, or a folder for it; without it the output is proposed "
                     "beside the source as the window does");
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Converts video and audio files with the profiles of Morvane's catalogue.",
                 "morvane-cli"};
    app.set_version_flag("--version", "morvane-cli " MORVANE_VERSION);
    app.require_subcommand(1);
    Arguments arguments;

    CLI::App* profiles = app.add_subcommand(
        "profiles", "List the catalogue's profile titles, one a line, in the catalogue's order");
    CLI::App* probe = app.add_subcommand("probe", "Print the media facts of a file as JSON");
    probe->add_option("SOURCE", arguments.source, "the file to probe")->required();
    CLI::App* command = app.add_subcommand(
        "command", "Print the encoder command line a conversion would run; nothing is run");
    AddConversionArguments(command, arguments);
    CLI::App* convert = app.add_subcommand(
        "convert", "Convert a file with a profile, showing the progress; Ctrl-C stops it");
    AddConversionArguments(convert, arguments);

    CLI::App* catalogue =
        app.add_subcommand("catalogue", "Read or write a scrambled profile catalogue");
    catalogue->require_subcommand(1);
    CLI::App* decode =
        catalogue->add_subcommand("decode", "Print the plain XML of a scrambled catalogue");
    decode->add_option("FILE", arguments.catalogueFile, "the scrambled catalogue")
        ->capture_default_str();
    CLI::App* encode =
        catalogue->add_subcommand("encode", "Check a plain XML catalogue and write it scrambled");
    encode->add_option("XML", arguments.xml, "the plain catalogue")->required();
    encode->add_option("FILE", arguments.catalogueFile, "the scrambled catalogue to write")
        ->capture_default_str();

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // Help and version are results; every other parse error is bad usage.
        app.exit(error);
        return error.get_exit_code() == 0 ? CliVerbs::EXIT_OK : CliVerbs::EXIT_USAGE;
    }

    if (*decode) {
        return CliVerbs::CatalogueDecode(arguments.catalogueFile, std::cout, std::cerr);
    }
    if (*encode) {
        return CliVerbs::CatalogueEncode(arguments.xml, arguments.catalogueFile, std::cerr);
    }
    // Every process-wide object, created here and released in reverse order on the way out.
    const EngineObjects objects;
    int status = CliVerbs::EXIT_USAGE;
    if (*profiles) {
        status = CliVerbs::Profiles(*ProfileCatalogue::GetInstance(), std::cout, std::cerr);
    } else if (*probe) {
        status = CliVerbs::Probe(arguments.source, std::cout, std::cerr);
    } else if (*command) {
        status = CliVerbs::Command(*ProfileCatalogue::GetInstance(), arguments.profile,
                                   arguments.source, arguments.output, std::cout, std::cerr);
    } else if (*convert) {
        // From here on Ctrl-C (and SIGTERM, SIGHUP) is a request to stop, not the end.
        CStopRequests stops;
        status = ConvertVerb::Run(
            *ProfileCatalogue::GetInstance(), arguments.profile, arguments.source, arguments.output,
            [&stops] { return stops.GetTerminationSignal() != 0; }, std::cout, std::cerr);
    }
    return status;
}
