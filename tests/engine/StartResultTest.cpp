#include "engine/StartResult.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>

#include "media/MediaProbe.h"
#include "support/ResultFamily.h"

// Start's own codes keep their values, each with its own words.
TEST(StartResultTest, TheCodesKeepTheirValuesAndTheirOwnWords) {
    using R = StartResult;
    ExpectResultFamily<R>({{R::Ok, 0},
                           {R::ThreadFailed, -1},
                           {R::NoAudio, -11},
                           {R::NoVideo, -12},
                           {R::BadProfile, -5013},
                           {R::OutputIsSource, -5014},
                           {R::OutputNotFile, -5015},
                           {R::OutputFolderUnwritable, -5016},
                           {R::SizeUnreachable, -5017},
                           {R::ProbeFailed, -10000}},
                          [](R result) { return DescribeStartResult(ToCode(result)); });
}

// A probe's failure is never read as one of Start's own codes, whatever the media libraries
// passed up: -EAGAIN is not NoAudio, -ENOMEM not NoVideo, -EBUSY not a folder that cannot be
// written, the probe's -1 not a thread that could not start; and the probe's words come back.
TEST(StartResultTest, AProbesFailureIsCarriedApartFromStartsOwnCodes) {
    const int probeResults[] = {MediaProbe::kReadFault,
                                MediaProbe::kNoStreamInfo,
                                -EAGAIN,
                                -ENOMEM,
                                -EFAULT,
                                -ENOTBLK,
                                -EBUSY,
                                -EEXIST,
                                MediaProbe::kPictureTooLarge,
                                MediaProbe::kRefusedPlaylist,
                                -0x20464F45,  // the libraries' end of file
                                -0x7A7A7A7A};
    for (const int probe : probeResults) {
        SCOPED_TRACE(probe);
        const int code = FromProbeResult(probe);
        EXPECT_TRUE(IsProbeFailure(code));
        EXPECT_LT(code, ToCode(StartResult::ProbeFailed));
        EXPECT_EQ(ProbeResultOf(code), probe);
        EXPECT_EQ(DescribeStartResult(code),
                  "the source could not be read: " + MediaProbe::DescribeResult(probe));
    }
    EXPECT_EQ(FromProbeResult(0), 0);
    EXPECT_EQ(FromProbeResult(INT_MIN), INT_MIN) << "held at the bottom, never wrapped";
    for (const StartResult own : {StartResult::Ok, StartResult::ThreadFailed, StartResult::NoAudio,
                                  StartResult::NoVideo, StartResult::OutputFolderUnwritable}) {
        EXPECT_FALSE(IsProbeFailure(ToCode(own)));
        EXPECT_EQ(ProbeResultOf(ToCode(own)), 0);
    }
}
