// pfiletool: scrambles a plain XML profile catalogue into the form the program reads, and
// turns a scrambled catalogue back into plain XML, so that authors edit only plain text.
#include <iostream>
#include <string>
#include <vector>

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
    std::vector<std::string> warnings;
    std::vector<std::string> errors;
    const int result = CatalogueFile::Encode(source, destination, profiles, warnings, errors);
    for (const std::string& warning : warnings) {
        std::cerr << source << ": warning: " << warning << "\n";
    }
    for (const std::string& error : errors) {
        std::cerr << source << ": error: " << error << "\n";
    }
    if (result != CatalogueFile::OK) {
        const std::string& culprit = result == CatalogueFile::CANNOT_WRITE ? destination : source;
        std::cerr << culprit << ": " << CatalogueFile::DescribeResult(result) << "\n";
        return 1;
    }
    std::cout << source << ": " << profiles << " profiles\n";
    return 0;
}

int Decode(const std::string& source, const std::string& destination) {
    std::string text;
    const int result = CatalogueFile::Decode(source, text);
    if (result != CatalogueFile::OK) {
        std::cerr << source << ": " << CatalogueFile::DescribeResult(result) << "\n";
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
