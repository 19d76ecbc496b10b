/*
 * Checks how size-limit text becomes bytes and back. Parse takes decimal units (k, M, G as powers
 * of a thousand) and binary ones (KiB, MiB, GiB as powers of 1024). Format shows a byte count cut
 * to one decimal. SizeLimitChoice reads the window's box as no limit, a limit or not a size.
 */
#include <gtest/gtest.h>

#include "engine/SizeLimitChoice.h"
#include "engine/SizeLimitText.h"

TEST(SizeLimitText, ParsesUnitsOfAThousandAndOfTwoToTheTenth) {
    struct Row {
        const char* text;
        bool ok;
        long long bytes;
    };
    // A comma counts as a decimal mark, and blanks around the number and unit are ignored; zero, a
    // negative, two decimal marks, an unknown unit and a total past a petabyte are all refused.
    const Row rows[] = {
        {"10M", true, 10000000},
        {"10 MB", true, 10000000},
        {"10mb", true, 10000000},
        {"9.5M", true, 9500000},
        {"9,5 MB", true, 9500000},
        {"25000k", true, 25000000},
        {"1G", true, 1000000000},
        {"8MiB", true, 8388608},
        {"8 mib", true, 8388608},
        {"1.5KiB", true, 1536},
        {"2GiB", true, 2147483648LL},
        {"123456", true, 123456},
        {" 16 M ", true, 16000000},
        {"", false, 0},
        {"M", false, 0},
        {"10 MX", false, 0},
        {"0", false, 0},
        {"-5M", false, 0},
        {"1.2.3M", false, 0},
        {"2000000G", false, 0},  // more than a petabyte
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        long long bytes = 0;
        EXPECT_EQ(SizeLimitText::Parse(row.text, bytes), row.ok);
        // Bytes are compared only for accepted text, since nothing here fixes what Parse leaves in
        // bytes when it refuses.
        if (row.ok) {
            EXPECT_EQ(bytes, row.bytes);
        }
    }
}

// A size just under a limit never reads as the limit itself.
TEST(SizeLimitText, FormatsCutToOneDecimal) {
    EXPECT_EQ(SizeLimitText::Format(10000000), "10 MB");
    EXPECT_EQ(SizeLimitText::Format(9999999), "9.9 MB");
    EXPECT_EQ(SizeLimitText::Format(9650000), "9.6 MB");
    // 8 MiB is 8388608 bytes, which reads 8.3 MB and not 8.4 MB: Format counts in thousands and
    // cuts 8.388 rather than rounding it.
    EXPECT_EQ(SizeLimitText::Format(8388608), "8.3 MB");
    EXPECT_EQ(SizeLimitText::Format(1500000000), "1.5 GB");
    EXPECT_EQ(SizeLimitText::Format(750500), "750.5 kB");
    EXPECT_EQ(SizeLimitText::Format(999), "999 bytes");
    EXPECT_EQ(SizeLimitText::Format(1), "1 byte");
}

// The window's box: the none text in any case, a size, or neither.
TEST(SizeLimitChoice, ReadsTheBoxAndShowsItsChoices) {
    long long bytes = -1;
    // bytes starts at -1 so the check below shows that reading an empty box as no limit writes 0.
    EXPECT_EQ(SizeLimitChoice::Read("", "None", bytes), SizeLimitChoice::Reading::NoLimit);
    EXPECT_EQ(bytes, 0);
    EXPECT_EQ(SizeLimitChoice::Read(" keins ", "Keins", bytes), SizeLimitChoice::Reading::NoLimit);
    EXPECT_EQ(SizeLimitChoice::Read("16 MB", "None", bytes), SizeLimitChoice::Reading::Limit);
    EXPECT_EQ(bytes, 16000000);
    EXPECT_EQ(SizeLimitChoice::Read("big", "None", bytes), SizeLimitChoice::Reading::NotASize);
    EXPECT_EQ(SizeLimitChoice::Show(0, "None"), "None");
    EXPECT_EQ(SizeLimitChoice::Show(25000000, "None"), "25 MB");
    // The first of the six presets is 0, the value Show turns into the none text.
    ASSERT_EQ(SizeLimitChoice::Presets().size(), 6u);
    EXPECT_EQ(SizeLimitChoice::Presets().front(), 0);
}
