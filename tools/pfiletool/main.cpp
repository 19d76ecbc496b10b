// pfiletool: scrambles a plain XML profile catalogue into the form the program reads, and
// turns a scrambled catalogue back into plain XML, so that authors edit only plain text.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "mvutil/CEncodeProxy.h"
#include "profiles/ProfileCatalogue.h"
#include "profiles/XmlDocument.h"

namespace {

int Usage() {
    std::cerr << "usage: pfiletool encode <catalogue.xml> <catalogue.cf>\n"
                 "       pfiletool decode <catalogue.cf> <catalogue.xml>\n"
                 "encode checks the catalogue as the program reads it before scrambling it.\n";
    return 2;
}

// The program would load this document as an empty catalogue: refuse it, so a broken file
// never ships. Profiles without an output extension are reported but kept.
bool CheckCatalogue(const std::string& path) {
    XmlDocument document;
    if (!document.OpenFile(path)) {
        std::cerr << path << ": not a readable, well-formed XML file\n";
        return false;
    }
    ProfileCatalogue catalogue;
    if (catalogue.Load(document) != ProfileCatalogue::LOAD_OK) {
        std::cerr << path << ": the root element must be <config>\n";
        return false;
    }
    std::vector<std::string> titles;
    catalogue.GetTitles(titles);
    for (const std::string& title : titles) {
        if (catalogue.GetItemParameter(title, "extension").empty()) {
            std::cerr << path << ": warning: profile \"" << title << "\" has no extension\n";
        }
    }
    std::cout << path << ": " << titles.size() << " profiles\n";
    return true;
}

int Encode(const std::string& source, const std::string& destination) {
    if (!CheckCatalogue(source)) {
        return 1;
    }
    CEncodeProxy proxy;
    const int result = proxy.Encode(source, destination);
    if (result != 0) {
        std::cerr << "cannot scramble " << source << " into " << destination << " (" << result
                  << ")\n";
        return 1;
    }
    return 0;
}

int Decode(const std::string& source, const std::string& destination) {
    CEncodeProxy proxy;
    std::string text;
    const int result = proxy.Decode(source, text);
    if (result != 0) {
        std::cerr << source << ": not a readable scrambled file (" << result << ")\n";
        return 1;
    }
    std::ofstream out(destination, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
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
