#pragma once

#include <functional>
#include <string>
#include <vector>

// The two forms of a profile catalogue: the plain XML that authors edit and the scrambled file
// the program reads. Encoding checks the catalogue as the program would read it first, so a
// broken file is never scrambled.
class CatalogueFile {
public:
    // Results of every call; each value means one thing.
    enum class Result : int {
        Ok = 0,
        NotXml = -1,        // missing, unreadable or not well-formed
        WrongRoot = -2,     // the program would read it as an empty catalogue
        CannotWrite = -3,   // the scrambled file could not be written
        NotScrambled = -4,  // missing, unreadable, or not a scrambled file
        NotAFile = -5,      // a folder, a FIFO or a device
        TooLarge = -6,      // larger than a catalogue may be
        BadValue = -7,      // a profile value the encoder would refuse (errors name them)
    };
    // One line that says what went wrong, for a result other than Ok.
    static const char* Describe(Result result);

    // How many profiles the plain catalogue holds; each profile without an output extension
    // adds a warning (it is kept), and so does each profile whose title an earlier one took
    // (it is dropped, as the program drops it). Each profile with a value the encoder would
    // refuse adds a line naming the profile and the key to errors, and the result is BadValue.
    static Result Check(const std::string& xmlPath, int& profileCount,
                        std::vector<std::string>& warnings, std::vector<std::string>& errors);
    // Check, then scramble; the destination is replaced as a whole or left alone.
    static Result Encode(const std::string& xmlPath, const std::string& scrambledPath,
                         int& profileCount, std::vector<std::string>& warnings,
                         std::vector<std::string>& errors);
    // Encode, reporting as every tool does: each warning about the plain file, each refused
    // value, then a failure with the file at fault (the destination when it could not be
    // written) and its description. Each report gets the file's path and the text.
    using Report = std::function<void(const std::string& path, const std::string& text)>;
    static Result EncodeReporting(const std::string& xmlPath, const std::string& scrambledPath,
                                  int& profileCount, const Report& warning, const Report& failure);
    // The plain XML of a scrambled catalogue.
    static Result Decode(const std::string& scrambledPath, std::string& xml);
};
