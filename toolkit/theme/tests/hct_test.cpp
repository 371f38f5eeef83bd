#include "reference_fixture.h"
#include "tw/theme/cam16.h"
#include "tw/theme/hct.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using namespace tw::theme;
using fixture::hexOf;
using fixture::parseArgb;
using fixture::reference;

double hueDistance(double a, double b) {
    const double d = std::fmod(std::abs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

TEST(Hct, MatchesTheReferenceForSeedsCornersAndASample) {
    for (const auto& entry : reference()["hct"]) {
        const Argb argb = parseArgb(entry["argb"]);
        SCOPED_TRACE(hexOf(argb));
        const Hct hct = Hct::fromArgb(argb);
        EXPECT_EQ(hct.toArgb(), argb);
        EXPECT_NEAR(hct.tone(), entry["tone"].get<double>(), 1e-9);
        EXPECT_NEAR(hct.chroma(), entry["chroma"].get<double>(), 1e-9);
        // A grey's hue is the angle of rounding noise and means nothing.
        if (hct.chroma() > 1e-6) {
            EXPECT_LT(hueDistance(hct.hue(), entry["hue"].get<double>()), 1e-9);
        }
    }
}

// Every colour of the cube, thinned by a stride prime to 256 so that all channel values occur.
template <typename Check>
void forManyColours(Check check) {
    for (std::uint32_t rgb = 0; rgb < 0x1000000; rgb += 101) {
        check(0xFF000000u | rgb);
    }
}

TEST(Hct, RoundTripsEveryColourExactly) {
    int failures = 0;
    forManyColours([&](Argb argb) {
        const Hct hct = Hct::fromArgb(argb);
        const Argb back = Hct::from(hct.hue(), hct.chroma(), hct.tone()).toArgb();
        if (back != argb && ++failures <= 10) {
            ADD_FAILURE() << hexOf(argb) << " came back as " << hexOf(back);
        }
    });
    EXPECT_EQ(failures, 0);
}

TEST(Cam16, RoundTripsThroughLightnessChromaAndHue) {
    int failures = 0;
    forManyColours([&](Argb argb) {
        const Cam16 cam = Cam16::fromArgb(argb);
        const Argb back = Cam16::fromJch(cam.j, cam.chroma, cam.hue).toArgb();
        if (back != argb && ++failures <= 10) {
            ADD_FAILURE() << hexOf(argb) << " came back as " << hexOf(back);
        }
    });
    EXPECT_EQ(failures, 0);
}

TEST(Cam16, FromJchRebuildsTheOtherCorrelates) {
    const Cam16 cam = Cam16::fromArgb(0xFFE53935);
    const Cam16 same = Cam16::fromJch(cam.j, cam.chroma, cam.hue);
    EXPECT_NEAR(same.jstar, cam.jstar, 1e-9);
    EXPECT_NEAR(same.astar, cam.astar, 1e-9);
    EXPECT_NEAR(same.bstar, cam.bstar, 1e-9);
    EXPECT_NEAR(same.q, cam.q, 1e-9);
    EXPECT_NEAR(same.s, cam.s, 1e-9);
    EXPECT_EQ(Cam16::fromJch(0.0, 0.0, 0.0).s, 0.0);
}

TEST(HctSolver, MatchesTheReferenceOverAGridOfRequests) {
    // Exact: the reference rounds the same way, and the last bits in which maths libraries differ
    // have moved no channel over a rounding boundary here, natively or with MinGW.
    for (const auto& entry : reference()["solver"]) {
        const double hue = entry["hue"];
        const double chroma = entry["chroma"];
        const double tone = entry["tone"];
        EXPECT_EQ(hexOf(solveHct(hue, chroma, tone)), entry["argb"].get<std::string>())
            << "h " << hue << " c " << chroma << " t " << tone;
    }
}

TEST(HctSolver, ReducesChromaButKeepsHueAndTone) {
    // Far out of gamut at every tone: the result keeps its tone and (where chroma allows) its hue.
    for (double tone : {20.0, 40.0, 60.0, 80.0}) {
        const Hct hct = Hct::from(270.0, 200.0, tone);
        EXPECT_NEAR(hct.tone(), tone, 0.5);
        EXPECT_LT(hct.chroma(), 200.0);
        EXPECT_LT(hueDistance(hct.hue(), 270.0), 2.0);
    }
}

TEST(HctSolver, SanitizesHueAndClampsTheEnds) {
    EXPECT_EQ(solveHct(-30.0, 40.0, 50.0), solveHct(330.0, 40.0, 50.0));
    EXPECT_EQ(solveHct(390.0, 40.0, 50.0), solveHct(30.0, 40.0, 50.0));
    EXPECT_EQ(solveHct(120.0, 50.0, 0.0), 0xFF000000u);
    EXPECT_EQ(solveHct(120.0, 50.0, 100.0), 0xFFFFFFFFu);
    EXPECT_EQ(solveHct(120.0, 0.0, 50.0), argbFromLstar(50.0));
}

} // namespace
