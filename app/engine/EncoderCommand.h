#pragma once

#include <string>

#include "media/SourceFacts.h"
#include "profiles/ProfileParameters.h"

// Turns one conversion request (source, output path, profile) into the single command line
// that starts the encoder program. Stateless: every operation may run on any thread.
//
// The line is a sequence of pieces, each followed by one space except the last (the output
// path). Paths are quoted so that CCommandLineUtil::SplitArguments gives them back unchanged,
// whatever characters they hold; profile values are written as they stand.
class EncoderCommand {
public:
    // Never fails: missing or unusable facts drop options. The output is written as given; a
    // free name in place of an existing file is chosen before (RunPreparation).
    static std::string BuildCommandLine(const SourceFacts& source, const std::string& outputPath,
                                        const ProfileParameters& parameters);

    // The encoder program in the program folder.
    static std::string GetEncoderPath();

    // "W*H" with "*" after the first character; each side converted with CStringUtil::ToInt
    // (so the numbers may be 0 or negative). False, and both 0, when there is no such "*".
    static bool ParseFrameSize(const std::string& text, int& width, int& height);
    // "L:R" as L / R, otherwise the text as a decimal number. 0 when the text gives no finite
    // ratio (a zero right side, or a number beyond single precision).
    static float ParseAspect(const std::string& text);
    // True when either text is empty, the frame size has no shape, or the frame's width /
    // height is within 0.05 of the aspect: the target's pixels are then square.
    static bool AspectAgrees(const std::string& frameSize, const std::string& aspect);
    static int GreatestCommonDivisor(int a, int b);

    // The size piece for each resize method, fitting the source picture into the target frame
    // size; the target aspect says the shape the frame is shown in.
    static std::string StretchSizeOption(const SourceFacts& source, const std::string& frameSize,
                                         const std::string& aspect);
    static std::string LetterboxSizeOption(const SourceFacts& source, const std::string& frameSize,
                                           const std::string& aspect);
    static std::string CropSizeOption(const SourceFacts& source, const std::string& frameSize,
                                      const std::string& aspect);
};
