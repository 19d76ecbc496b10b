#pragma once

#include <cstddef>
#include <string>

#include "mvutil/CFileUtil.h"

// The name an output takes in its folder: short enough for a folder entry, and free of any
// existing file. The one place of the free-name rule, for the window's proposal and for the run
// that must not overwrite. Stateless.
class OutputName {
public:
    // The longest name a folder entry may have, in bytes.
    static constexpr std::size_t kMaxNameBytes = CFileUtil::kMaxNameBytes;

    // title + tail, the title shortened on a UTF-8 character boundary so that the name fits in
    // kMaxNameBytes; the tail (postfix, counter and extension) is always kept whole.
    static std::string FitName(const std::string& title, const std::string& tail);

    // The first of dir/title.ext, dir/title<postfix>.ext, dir/title<postfix>(1).ext, ... for
    // which no file exists, dir being the output's canonical folder, each cut to fit (FitName).
    // A name without a dot gets candidates without one (dir/title<postfix>).
    static std::string MakeUniqueOutputPath(const std::string& outputPath,
                                            const std::string& postfix);
};
