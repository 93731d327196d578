/*
 * Checks the plot's tick steps, tick labels and drawn particles without comparing against a stored
 * picture. The drawing tests pass small point sets to tqplot::Draw and judge it by two counts,
 * points skipped as non-finite and points outside the frame, and by the coloured pixels DarkPixels
 * finds. A new particle colour or dot size therefore means adjusting that function's threshold or
 * the expected 8.
 */
#include "tools/ParticlePlot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

TEST(ParticlePlot, TickStepsAreOneTwoOrFiveTimesAPowerOfTen) {
    struct Case {
        double span;
        double step;
    };
    // The expected step is the smallest 1, 2 or 5 times a power of ten that is not below span / 8:
    // 16 / 8 is exactly 2 and stays 2, while 17 / 8 = 2.125 goes up to 5.
    const Case cases[] = {
        {8.0, 1.0},  {10.0, 2.0},  {16.0, 2.0},  {17.0, 5.0},
        {40.0, 5.0}, {41.0, 10.0}, {0.08, 0.01}, {7.3e4, 1e4},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(tqplot::NiceStep(c.span, 8), c.step) << c.span;
    }
}

TEST(ParticlePlot, TickLabelsFitTheMargin) {
    struct Case {
        double value;
        double step;
        const char* label;
        const char* why;
    };
    const Case cases[] = {
        {2.0, 1.0, "2", "whole steps, no decimals"},
        {0.25, 0.05, "0.25", "the step's decimals"},
        {-1e-9, 0.5, "0.0", "no -0"},
        {-12345.0, 5000.0, "-12345", "wide but fitting"},
        {1.5e38, 5e37, "1.5e38", "a float's far range"},
        {-3e38, 1e38, "-3e38", "negative and far"},
        {1e9, 2e8, "1e9", "nine digits do not fit"},
        {1.2e-7, 1e-8, "1.2e-7", "tiny steps"},
    };
    for (const Case& c : cases) {
        const std::string label = tqplot::TickLabel(c.value, c.step);
        EXPECT_EQ(label, c.label) << c.why;
        EXPECT_LE(label.size(), tqplot::kMaxTickLabel) << c.why;
    }
}

int DarkPixels(const tqplot::Image& image) {
    int dark = 0;
    for (std::size_t i = 0; i < image.rgb.size(); i += 3) {
        // The particle colour is the only one with more blue than red by far.
        dark += image.rgb[i + 2] > image.rgb[i] + 60 ? 1 : 0;
    }
    return dark;
}

TEST(ParticlePlot, NonFiniteParticlesAreLeftOutAndCounted) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<tqplot::Point> points = {{1, 2, 3}, {inf, 0, 0}, {0, nan, 0}};
    // Starts at -1 so that a count Draw failed to write cannot pass for a real one.
    int skipped = -1;
    int outside = -1;
    const tqplot::Image image = tqplot::Draw(points, "test", &skipped, &outside);
    EXPECT_EQ(skipped, 2);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(image.rgb.size(), static_cast<std::size_t>(image.width * image.height * 3));
    // One particle, a 2x2 dot in each view.
    EXPECT_EQ(DarkPixels(image), 8);
}

TEST(ParticlePlot, FarOutliersDoNotSetTheScale) {
    std::vector<tqplot::Point> points(1000, tqplot::Point{0.5f, 0.5f, 0.5f});
    // One point in 1000: if it stretched the scale, it would lie inside the frame and the count
    // would be 0.
    points[0] = {1e6f, 0.0f, 0.0f};
    int outside = -1;
    tqplot::Draw(points, "", nullptr, &outside);
    EXPECT_EQ(outside, 1);
}

} // namespace

// Far beyond the frame but finite: such a particle belongs to the outside
// count and to no pixel, however far out it is.
TEST(ParticlePlot, ParticlesFarBeyondTheFrameAreCountedNotDrawn) {
    const float cases[] = {1e30f, -1e30f, 3.4e38f, 8.35e6f, -2.5e9f};
    std::vector<tqplot::Point> points(1000, tqplot::Point{0.5f, 0.5f, 0.5f});
    // The other 999 points share one spot, so moving the first away removes no pixel, and any
    // difference means the outlier was drawn.
    const int inFrame = DarkPixels(tqplot::Draw(points, "", nullptr, nullptr));
    for (const float far : cases) {
        points[0] = {far, 0.5f, 0.5f};
        int outside = -1;
        const tqplot::Image image = tqplot::Draw(points, "", nullptr, &outside);
        EXPECT_EQ(outside, 1) << far;
        EXPECT_EQ(DarkPixels(image), inFrame) << far;
    }
}
