/*
 * Checks the fonts FontFactory::Create builds for three requests against each request's cell
 * height, weight, underline and average width, and that the Arial family resolves to Arial itself
 * or Liberation Sans.
 */
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>

#include "ui/FontFactory.h"

TEST(FontFactoryTest, HeightIsTheWholeCellAndWidthTheAverageCharacter) {
    struct Case {
        const char* use;
        FontFactory::Request request;
    };
    for (const Case& c :
         {Case{"home link", FontFactory::kHomeLink}, Case{"message", FontFactory::kMessage},
          Case{"Convert button", FontFactory::kConvertButton}}) {
        const QFont font = FontFactory::Create(c.request);
        const QFontMetrics metrics(font);
        EXPECT_EQ(font.family(), "Arial") << c.use;
        // The whole cell height may fall up to two pixels short of the request, but never above
        // it.
        EXPECT_LE(metrics.height(), c.request.height) << c.use;
        EXPECT_GE(metrics.height(), c.request.height - 2) << c.use;
        EXPECT_EQ(font.weight(), QFont::Weight(c.request.weight)) << c.use;
        EXPECT_EQ(font.underline(), c.request.underline) << c.use;
        // A width of zero or less leaves the width free.
        if (c.request.width > 0) {
            EXPECT_NEAR(metrics.averageCharWidth(), c.request.width, 1) << c.use;
        }
    }
}

TEST(FontFactoryTest, ArialIsAnsweredByAMetricCompatibleFace) {
    const QString family = QFontInfo(FontFactory::Create(FontFactory::kMessage)).family();
    EXPECT_TRUE(family == "Arial" || family == "Liberation Sans") << family.toStdString();
}
