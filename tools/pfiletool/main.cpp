// pfiletool: scrambles a plain XML profile catalogue into the form the program reads, and
// turns a scrambled catalogue back into plain XML, so that authors edit only plain text.
#include <iostream>
#include <string>

#include "mvutil/CFileUtil.h"
#include "profiles/CatalogueFile.h"

namespace {

int Usage() {
    std::cerr << "usage: pfiletool encode <catalogue.xml> <catalogue.cf>\n"
                 "       pfiletool decode <catalogue.cf> <catalogue.xml>\n"
                 "encode checks the catalogue as the program reads it before scrambling it.\n";
    return 2;
}

int Encode(const std::string& source, const std::string& destination) {
    int profiles = 0;
    const auto warning = [](const std::string& path, const std::string& text) {
        std::cerr << path << ": warning: " << text << "\n";
    };
    const auto failure = [](const std::string& path, const std::string& text) {
        std::cerr << path << ": " << text << "\n";
    };
    if (CatalogueFile::EncodeReporting(source, destination, profiles, warning, failure) !=
        CatalogueFile::Result::Ok) {
        return 1;
    }
    std::cout << source << ": " << profiles << " profiles\n";
    return 0;
}

int Decode(const std::string& source, const std::string& destination) {
    std::string text;
    const CatalogueFile::Result result = CatalogueFile::Decode(source, text);
    if (result != CatalogueFile::Result::Ok) {
        std::cerr << source << ": " << CatalogueFile::Describe(result) << "\n";
        return 1;
    }
    // Written whole or not at all: a failed decode never leaves a cut-off catalogue behind.
    if (CFileUtil::WriteFileContent(destination, text) != 0) {
        std::cerr << "cannot write " << destination << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        return Usage();
    }
    const std::string command = argv[1];
    if (command == "encode") {
        return Encode(argv[2], argv[3]);
    }
    if (command == "decode") {
        return Decode(argv[2], argv[3]);
    }
    return Usage();
}
