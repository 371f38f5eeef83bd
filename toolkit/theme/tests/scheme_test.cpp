/*
 * Checks tonal-spot palettes and full colour schemes against the reference fixture, seed by seed.
 * A table pairs each role's name with its ColorScheme field and its dynamic Role. One loop can
 * then check both the stored colour and the tone computed by the contrast rules. The remaining
 * tests pin the fixed palette rules and a few known colours for one seed.
 */
#include "dynamic_color.h"
#include "reference_fixture.h"
#include "tw/theme/color_scheme.h"
#include "tw/theme/hct.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace tw::theme;
using dynamic::Role;
using fixture::hexOf;
using fixture::parseArgb;
using fixture::reference;

// One role: the fixture key, a pointer to the ColorScheme field (read with .*), and the dynamic
// role whose tone is compared.
struct RoleEntry {
    const char* name;
    Argb ColorScheme::*member;
    Role role;
};

// The single token becomes the fixture key string, the member and the enumerator, so the three
// cannot name different roles.
#define TW_ROLE(name)                                                                                        \
    RoleEntry {                                                                                              \
#name, &ColorScheme::name, Role::name                                                                \
    }
// Only roles listed here are checked against the fixture in the full-scheme test.
constexpr RoleEntry roles[] = {
    TW_ROLE(primary),
    TW_ROLE(onPrimary),
    TW_ROLE(primaryContainer),
    TW_ROLE(onPrimaryContainer),
    TW_ROLE(inversePrimary),
    TW_ROLE(secondary),
    TW_ROLE(onSecondary),
    TW_ROLE(secondaryContainer),
    TW_ROLE(onSecondaryContainer),
    TW_ROLE(tertiary),
    TW_ROLE(onTertiary),
    TW_ROLE(tertiaryContainer),
    TW_ROLE(onTertiaryContainer),
    TW_ROLE(error),
    TW_ROLE(onError),
    TW_ROLE(errorContainer),
    TW_ROLE(onErrorContainer),
    TW_ROLE(surface),
    TW_ROLE(onSurface),
    TW_ROLE(surfaceVariant),
    TW_ROLE(onSurfaceVariant),
    TW_ROLE(surfaceDim),
    TW_ROLE(surfaceBright),
    TW_ROLE(surfaceContainerLowest),
    TW_ROLE(surfaceContainerLow),
    TW_ROLE(surfaceContainer),
    TW_ROLE(surfaceContainerHigh),
    TW_ROLE(surfaceContainerHighest),
    TW_ROLE(outline),
    TW_ROLE(outlineVariant),
    TW_ROLE(shadow),
    TW_ROLE(scrim),
    TW_ROLE(inverseSurface),
    TW_ROLE(inverseOnSurface),
    TW_ROLE(surfaceTint),
};
#undef TW_ROLE

// Maps a fixture palette key to its palette; any name other than the five listed falls through to
// the error palette.
const TonalPalette& paletteNamed(const SchemePalettes& palettes, const std::string& name) {
    if (name == "primary")
        return palettes.primary;
    if (name == "secondary")
        return palettes.secondary;
    if (name == "tertiary")
        return palettes.tertiary;
    if (name == "neutral")
        return palettes.neutral;
    if (name == "neutralVariant")
        return palettes.neutralVariant;
    return palettes.error;
}

// Tone keys in the fixture are text, so they are parsed with stod; each tone must produce exactly
// the reference hex string.
TEST(SchemePalettes, TonalSpotKeyColoursAndEveryToneMatchTheReference) {
    for (const auto& seed : reference()["seeds"]) {
        const SchemePalettes palettes = SchemePalettes::tonalSpot(parseArgb(seed["seed"]));
        for (const auto& [name, expected] : seed["palettes"].items()) {
            SCOPED_TRACE(seed["seed"].get<std::string>() + " " + name);
            const TonalPalette& palette = paletteNamed(palettes, name);
            EXPECT_NEAR(palette.hue(), expected["hue"].get<double>(), 1e-9);
            EXPECT_DOUBLE_EQ(palette.chroma(), expected["chroma"].get<double>());
            for (const auto& [tone, argb] : expected["tones"].items()) {
                EXPECT_EQ(hexOf(palette.tone(std::stod(tone))), argb.get<std::string>()) << "tone " << tone;
            }
        }
    }
}

// Primary keeps the seed's hue, tertiary turns it by 60 degrees, error has hue 25 and chroma 84,
// and the chromas shown do not depend on the seed.
TEST(SchemePalettes, TonalSpotRulesOfTheSeed) {
    const double hue = Hct::fromArgb(0xFFE53935).hue();
    const SchemePalettes p = SchemePalettes::tonalSpot(0xFFE53935);
    EXPECT_EQ(p.primary.hue(), hue);
    EXPECT_EQ(p.primary.chroma(), 36.0);
    EXPECT_EQ(p.secondary.chroma(), 16.0);
    EXPECT_NEAR(p.tertiary.hue(), hue + 60.0, 1e-12);
    EXPECT_EQ(p.tertiary.chroma(), 24.0);
    EXPECT_EQ(p.neutral.chroma(), 6.0);
    EXPECT_EQ(p.neutralVariant.chroma(), 8.0);
    EXPECT_EQ(p.error.hue(), 25.0);
    EXPECT_EQ(p.error.chroma(), 84.0);
    // The tertiary hue wraps past 360.
    EXPECT_NEAR(SchemePalettes::tonalSpot(0xFFFF00FF).tertiary.hue(),
                Hct::fromArgb(0xFFFF00FF).hue() + 60.0 - 360.0, 1e-12);
}

// Pins two tone-99 values, and shows that hue 110 at tone 98 is plain solver output, so the
// special handling does not reach tone 98.
TEST(TonalPalette, YellowHuesTakeTheMeanOfTheNeighboursAtTone99) {
    // Values of the reference utilities for these hues.
    EXPECT_EQ(TonalPalette(110.0, 36.0).tone(99.0), 0xFFFFFEE4u);
    EXPECT_EQ(TonalPalette(100.0, 36.0).tone(99.0), 0xFFFFFBFFu);
    EXPECT_EQ(TonalPalette(110.0, 36.0).tone(98.0), solveHct(110.0, 36.0, 98.0));
}

// Every role of every scheme in the fixture: light and dark at standard contrast, and light at
// reduced, medium and high contrast, where the contrast rules move most tones.
TEST(ColorScheme, EveryRoleOfEveryReferenceSchemeMatches) {
    for (const auto& seed : reference()["seeds"]) {
        for (const auto& expected : seed["schemes"]) {
            const Argb seedArgb = parseArgb(seed["seed"]);
            const bool dark = expected["brightness"] == "dark";
            const double contrastLevel = expected["contrast"];
            SCOPED_TRACE(seed["seed"].get<std::string>() + (dark ? " dark" : " light") + " contrast " +
                         std::to_string(contrastLevel));
            const ColorScheme scheme =
                ColorScheme::fromSeed(seedArgb, dark ? Brightness::dark : Brightness::light, contrastLevel);
            // Built from the same palettes, brightness and contrast, so each role's computed tone
            // can be checked as well as its final colour.
            const dynamic::Scheme rules{SchemePalettes::tonalSpot(seedArgb), dark, contrastLevel};
            for (const RoleEntry& role : roles) {
                EXPECT_EQ(hexOf(scheme.*role.member), expected["roles"][role.name].get<std::string>())
                    << role.name;
                EXPECT_NEAR(dynamic::toneOf(role.role, rules), expected["tones"][role.name].get<double>(),
                            1e-9)
                    << role.name;
            }
        }
    }
}

// Omitting the contrast must give the same scheme as contrast 0.0, and the dark scheme must
// differ.
TEST(ColorScheme, TheAppsSeedInLight) {
    const ColorScheme scheme = ColorScheme::fromSeed(0xFFE53935, Brightness::light);
    EXPECT_EQ(scheme.brightness, Brightness::light);
    EXPECT_EQ(scheme.primary, 0xFF904A44u);
    EXPECT_EQ(scheme.onPrimary, 0xFFFFFFFFu);
    EXPECT_EQ(scheme.primaryContainer, 0xFFFFDAD6u);
    EXPECT_EQ(scheme.surfaceContainerLowest, 0xFFFFFFFFu);
    EXPECT_EQ(scheme.shadow, 0xFF000000u);
    EXPECT_EQ(scheme, ColorScheme::fromSeed(0xFFE53935, Brightness::light, 0.0));
    EXPECT_NE(scheme, ColorScheme::fromSeed(0xFFE53935, Brightness::dark));
}

} // namespace
