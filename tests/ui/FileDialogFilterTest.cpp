/*
 * Checks how FileDialogFilter::ToQt turns bar-separated name and pattern pairs into Qt's
 * double-semicolon dialog filter.
 */
#include <gtest/gtest.h>

#include "ui/FileDialogFilter.h"

TEST(FileDialogFilterTest, CatalogueFiltersBecomeDialogFilters) {
    // A name equal to its patterns stands alone, and a pair with no patterns is dropped.
    const std::pair<const char*, const char*> cases[] = {
        {"Videos|*.avi;*.mkv|All files|*||", "Videos (*.avi *.mkv);;All files (*)"},
        {"*.mp4|*.mp4|", "*.mp4"},
        {"*.|*.|", "*."},
        {"Videos|*.avi", "Videos (*.avi)"},
        {"No patterns||Videos|*.avi|", "Videos (*.avi)"},
        {"", ""},
    };
    for (const auto& [catalogue, dialog] : cases) {
        EXPECT_EQ(FileDialogFilter::ToQt(catalogue).toStdString(), dialog) << catalogue;
    }
}
