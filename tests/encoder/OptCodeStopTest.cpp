#include "encoder/OptCodeStop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contract/EncoderContract.h"
#include "mvutil/CRegUtil.h"
#include "support/ProgramFolder.h"

namespace {

// One step of a run: the value written to OptCode ("" leaves it alone) before the encoder
// looks, and whether it then sees a stop.
struct Step {
    std::string write;
    bool stop;
};

struct Sequence {
    const char* what;
    std::string atStart;  // "" for no value at all
    std::vector<Step> steps;
};

}  // namespace

// Only a change to "q" while the encoder runs stops it, and a stop stays a stop.
TEST(OptCodeStopTest, OnlyAChangeToQStops) {
    ProgramFolder folder;
    folder.MakeCurrent();
    const CRegUtil registry;
    const std::string name(EncoderContract::OPTCODE_VALUE_NAME);
    const std::string q(EncoderContract::OPTCODE_STOP);
    const Sequence sequences[] = {
        {"a q left by an earlier stop", q, {{"", false}, {q, false}, {"c", false}, {q, true}}},
        {"a fresh start", "c", {{"", false}, {q, true}, {"c", true}}},
        {"no value yet", "", {{"", false}, {q, true}}},
        {"other values", "c", {{"x", false}, {"c", false}, {"Q", false}, {q, true}}},
    };
    int count = 0;
    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(sequence.what);
        // A key of its own for each sequence, named by the config file as the window writes it.
        const std::string regPath = "Software\\Morvane Test\\OptCodeStop" + std::to_string(++count);
        folder.Write("config/config.ini", "[Convert]\r\nregpath=" + regPath + "\r\n");
        if (!sequence.atStart.empty()) {
            ASSERT_EQ(
                registry.SaveCStringRegSZValue(HKEY_CURRENT_USER, regPath, name, sequence.atStart),
                0);
        }
        OptCodeStop stop;
        for (std::size_t i = 0; i < sequence.steps.size(); ++i) {
            const Step& step = sequence.steps[i];
            if (!step.write.empty()) {
                ASSERT_EQ(
                    registry.SaveCStringRegSZValue(HKEY_CURRENT_USER, regPath, name, step.write),
                    0);
            }
            EXPECT_EQ(stop.IsStopRequested(), step.stop) << "step " << i << " wrote " << step.write;
        }
    }
}
