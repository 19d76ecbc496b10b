#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>

#include "ui/FontFactory.h"

TEST(FontFactoryTest, HeightIsTheWholeCellAndWidthTheAverageCharacter) {
    struct Case {
        const char* use;
        FontFactory::Spec spec;
    };
    for (const Case& c :
         {Case{"home link", FontFactory::kHomeLink}, Case{"message", FontFactory::kMessage},
          Case{"Convert button", FontFactory::kConvertButton}}) {
        const QFont font = FontFactory::Create(c.spec);
        const QFontMetrics metrics(font);
        EXPECT_EQ(font.family(), "Arial") << c.use;
        EXPECT_LE(metrics.height(), c.spec.height) << c.use;
        EXPECT_GE(metrics.height(), c.spec.height - 2) << c.use;
        EXPECT_EQ(font.weight(), QFont::Weight(c.spec.weight)) << c.use;
        EXPECT_EQ(font.underline(), c.spec.underline) << c.use;
        if (c.spec.width > 0) {
            EXPECT_NEAR(metrics.averageCharWidth(), c.spec.width, 1) << c.use;
        }
    }
}

TEST(FontFactoryTest, ArialIsAnsweredByAMetricCompatibleFace) {
    const QString family = QFontInfo(FontFactory::Create(FontFactory::kMessage)).family();
    EXPECT_TRUE(family == "Arial" || family == "Liberation Sans") << family.toStdString();
}
