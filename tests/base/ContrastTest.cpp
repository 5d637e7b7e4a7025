// Luminance and contrast ratios against the values published with the WCAG 2.1 definitions.
#include "base/Contrast.h"

#include <gtest/gtest.h>

#include <string>

using namespace tevuna;

namespace {

// A colour pair and the ratio WCAG gives for it, to two decimals; name becomes the test's name.
struct RatioCase {
    const char *name;
    QColor a;
    QColor b;
    double ratio;
};

class ContrastRatio : public ::testing::TestWithParam<RatioCase>
{};

TEST_P(ContrastRatio, MatchesThePublishedValueInEitherOrder)
{
    const RatioCase &c = GetParam();
    // The ratio is (lighter + 0.05) / (darker + 0.05): red has 0.2126 against white's 1, so 1.05 /
    // 0.2626 ≈ 4.00. The 0.005 tolerance covers the two-decimal rounding.
    EXPECT_NEAR(contrast::contrastRatio(c.a, c.b), c.ratio, 0.005);
    // The lighter colour goes on top whichever is passed first.
    EXPECT_DOUBLE_EQ(contrast::contrastRatio(c.a, c.b), contrast::contrastRatio(c.b, c.a));
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, ContrastRatio,
    ::testing::Values(RatioCase{"BlackOnWhite", Qt::black, Qt::white, 21.0},
                      RatioCase{"WhiteOnWhite", Qt::white, Qt::white, 1.0},
                      // The greys either side of 4.5:1 on white.
                      RatioCase{"Grey77OnWhite", QColor(0x77, 0x77, 0x77), Qt::white, 4.48},
                      RatioCase{"Grey76OnWhite", QColor(0x76, 0x76, 0x76), Qt::white, 4.54},
                      RatioCase{"RedOnWhite", QColor(0xFF, 0, 0), Qt::white, 4.00},
                      RatioCase{"BlueOnWhite", QColor(0, 0, 0xFF), Qt::white, 8.59},
                      RatioCase{"GreenOnBlack", QColor(0, 0x80, 0), Qt::black, 4.09},
                      // Alpha plays no part: the colour is what is painted.
                      RatioCase{"AlphaIgnored", QColor(0, 0, 0, 10), Qt::white, 21.0}),
    [](const ::testing::TestParamInfo<RatioCase> &p) { return std::string(p.param.name); });

// A full primary linearises to 1, so red, green and blue give the sRGB weights 0.2126, 0.7152 and
// 0.0722 directly; a channel of 10 is 10 / 255 ≈ 0.039, below the curve's 0.04045 threshold, so it
// takes the linear segment.
TEST(Contrast, LuminanceWeighsTheChannelsAsSrgbDoes)
{
    EXPECT_DOUBLE_EQ(contrast::relativeLuminance(Qt::black), 0.0);
    EXPECT_DOUBLE_EQ(contrast::relativeLuminance(Qt::white), 1.0);
    EXPECT_NEAR(contrast::relativeLuminance(QColor(0xFF, 0, 0)), 0.2126, 1e-9);
    EXPECT_NEAR(contrast::relativeLuminance(QColor(0, 0xFF, 0)), 0.7152, 1e-9);
    EXPECT_NEAR(contrast::relativeLuminance(QColor(0, 0, 0xFF)), 0.0722, 1e-9);
    // The linear segment near black: 10 / 255 / 12.92.
    EXPECT_NEAR(contrast::relativeLuminance(QColor(10, 10, 10)), 0.0030353, 1e-6);
}

// A text size in pixels, whether bold, and whether it must count as large.
struct SizeCase {
    double pixels;
    bool bold;
    bool large;
};

class LargeText : public ::testing::TestWithParam<SizeCase>
{};

TEST_P(LargeText, StartsAt18PointsOr14PointsBold)
{
    const SizeCase &c = GetParam();
    EXPECT_EQ(contrast::isLargeText(c.pixels, c.bold), c.large);
    // Large text needs 3:1, other text 4.5:1.
    EXPECT_EQ(contrast::minimumTextRatio(c.large), c.large ? 3.0 : 4.5);
}

// Pixels convert at 0.75 point each: 24 px is 18 pt, 18.67 px about 14 pt.
INSTANTIATE_TEST_SUITE_P(Sizes, LargeText,
                         ::testing::Values(SizeCase{12, true, false},    // 9 pt bold
                                           SizeCase{23.9, false, false}, // just under 18 pt
                                           SizeCase{24, false, true},    // 18 pt
                                           SizeCase{18.6, true, false},  // just under 14 pt
                                           SizeCase{18.67, true, true},  // 14 pt bold
                                           SizeCase{32, false, true}));  // 24 pt

} // namespace
