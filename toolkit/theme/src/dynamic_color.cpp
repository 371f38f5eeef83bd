#include "dynamic_color.h"

#include "contrast.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace tw::theme::dynamic {

namespace {

// A value that follows the contrast level: low at -1, normal at 0, medium at 0.5, high at 1,
// linear in between.
struct ContrastCurve {
    double low;
    double normal;
    double medium;
    double high;

    double at(double level) const {
        const auto lerp = [](double a, double b, double t) {
            return (1.0 - t) * a + t * b;
        };
        if (level <= -1.0) {
            return low;
        }
        if (level < 0.0) {
            return lerp(low, normal, (level + 1.0) / 1.0);
        }
        if (level < 0.5) {
            return lerp(normal, medium, level / 0.5);
        }
        if (level < 1.0) {
            return lerp(medium, high, (level - 0.5) / 0.5);
        }
        return high;
    }
};

constexpr ContrastCurve fixed(double value) {
    return {value, value, value, value};
}

// Which of a pair stays nearer to the background; the other is pushed `delta` tones further out.
enum class Polarity { nearer, farther, lighter, darker };

struct ToneDeltaPair {
    Role roleA;
    Role roleB;
    double delta;
    Polarity polarity;
    // When the farther role lands in the awkward middle tones, move both rather than just it.
    bool stayTogether;
};

enum class Palette { primary, secondary, tertiary, neutral, neutralVariant, error };

struct Rule {
    Palette palette;
    ContrastCurve lightTone;
    ContrastCurve darkTone;
    // Backgrounds avoid tones 50..59, where neither black nor white text reads well.
    bool isBackground = false;
    std::optional<Role> background = std::nullopt;
    ContrastCurve contrast = fixed(1.0);
    std::optional<ToneDeltaPair> pair = std::nullopt;
};

// The background behind most content: the dimmest surface in light schemes, the brightest in dark.
Role highestSurface(const Scheme& scheme) {
    return scheme.isDark ? Role::surfaceBright : Role::surfaceDim;
}

// Contrast an accent needs against the surface, and its container, and the text on each.
constexpr ContrastCurve accentContrast{3, 4.5, 7, 7};
constexpr ContrastCurve containerContrast{1, 1, 3, 4.5};
constexpr ContrastCurve onAccentContrast{4.5, 7, 11, 21};
constexpr ContrastCurve onContainerContrast{3, 4.5, 7, 11};

// The four roles every accent palette gives: the accent, its container, and what stands on each.
struct AccentRoles {
    Palette palette;
    Role accent;
    Role onAccent;
    Role container;
    Role onContainer;
};

constexpr AccentRoles accents[] = {
    {Palette::primary, Role::primary, Role::onPrimary, Role::primaryContainer, Role::onPrimaryContainer},
    {Palette::secondary, Role::secondary, Role::onSecondary, Role::secondaryContainer,
     Role::onSecondaryContainer},
    {Palette::tertiary, Role::tertiary, Role::onTertiary, Role::tertiaryContainer, Role::onTertiaryContainer},
    {Palette::error, Role::error, Role::onError, Role::errorContainer, Role::onErrorContainer},
};

std::optional<Rule> accentRule(Role role, const Scheme& scheme) {
    for (const AccentRoles& a : accents) {
        const ToneDeltaPair pair{a.container, a.accent, 10.0, Polarity::nearer, false};
        if (role == a.accent) {
            return Rule{a.palette, fixed(40), fixed(80), true, highestSurface(scheme), accentContrast, pair};
        }
        if (role == a.onAccent) {
            return Rule{a.palette, fixed(100), fixed(20), false, a.accent, onAccentContrast};
        }
        if (role == a.container) {
            return Rule{a.palette,         fixed(90), fixed(30), true, highestSurface(scheme),
                        containerContrast, pair};
        }
        if (role == a.onContainer) {
            return Rule{a.palette, fixed(30), fixed(90), false, a.container, onContainerContrast};
        }
    }
    return std::nullopt;
}

Rule ruleOf(Role role, const Scheme& scheme) {
    if (auto accent = accentRule(role, scheme)) {
        return *accent;
    }
    const Role onHighest = highestSurface(scheme);
    switch (role) {
    case Role::inversePrimary:
        return {Palette::primary, fixed(80), fixed(40), false, Role::inverseSurface, accentContrast};
    case Role::surface:
        return {Palette::neutral, fixed(98), fixed(6), true};
    case Role::surfaceDim:
        return {Palette::neutral, {87, 87, 80, 75}, fixed(6), true};
    case Role::surfaceBright:
        return {Palette::neutral, fixed(98), {24, 24, 29, 34}, true};
    case Role::surfaceContainerLowest:
        return {Palette::neutral, fixed(100), {4, 4, 2, 0}, true};
    case Role::surfaceContainerLow:
        return {Palette::neutral, {96, 96, 96, 95}, {10, 10, 11, 12}, true};
    case Role::surfaceContainer:
        return {Palette::neutral, {94, 94, 92, 90}, {12, 12, 16, 20}, true};
    case Role::surfaceContainerHigh:
        return {Palette::neutral, {92, 92, 88, 85}, {17, 17, 21, 25}, true};
    case Role::surfaceContainerHighest:
        return {Palette::neutral, {90, 90, 84, 80}, {22, 22, 26, 30}, true};
    case Role::onSurface:
        return {Palette::neutral, fixed(10), fixed(90), false, onHighest, {4.5, 7, 11, 21}};
    case Role::surfaceVariant:
        return {Palette::neutralVariant, fixed(90), fixed(30), true};
    case Role::onSurfaceVariant:
        return {Palette::neutralVariant, fixed(30), fixed(80), false, onHighest, {3, 4.5, 7, 11}};
    case Role::outline:
        return {Palette::neutralVariant, fixed(50), fixed(60), false, onHighest, {1.5, 3, 4.5, 7}};
    case Role::outlineVariant:
        return {Palette::neutralVariant, fixed(80), fixed(30), false, onHighest, {1, 1, 3, 4.5}};
    case Role::shadow:
    case Role::scrim:
        return {Palette::neutral, fixed(0), fixed(0)};
    case Role::inverseSurface:
        return {Palette::neutral, fixed(20), fixed(90)};
    case Role::inverseOnSurface:
        return {Palette::neutral, fixed(95), fixed(20), false, Role::inverseSurface, {4.5, 7, 11, 21}};
    case Role::surfaceTint:
        return {Palette::primary, fixed(40), fixed(80), true};
    default:
        break;
    }
    // Every role is either an accent role or listed above.
    return {Palette::neutral, fixed(0), fixed(0)};
}

const TonalPalette& paletteOf(Palette palette, const SchemePalettes& palettes) {
    switch (palette) {
    case Palette::primary:
        return palettes.primary;
    case Palette::secondary:
        return palettes.secondary;
    case Palette::tertiary:
        return palettes.tertiary;
    case Palette::neutral:
        return palettes.neutral;
    case Palette::neutralVariant:
        return palettes.neutralVariant;
    case Palette::error:
        break;
    }
    return palettes.error;
}

double initialTone(const Rule& rule, const Scheme& scheme) {
    return (scheme.isDark ? rule.darkTone : rule.lightTone).at(scheme.contrastLevel);
}

bool prefersLightForeground(double tone) {
    return std::floor(tone + 0.5) < 60.0;
}

// The tone nearest to the background that reaches `ratio` against it, on the side where text reads
// best: light text on tones below 60, dark text above.
double foregroundTone(double backgroundTone, double ratio) {
    const double lighterTone = contrast::lighterUnsafe(backgroundTone, ratio);
    const double darkerTone = contrast::darkerUnsafe(backgroundTone, ratio);
    const double lighterRatio = contrast::ratioOfTones(lighterTone, backgroundTone);
    const double darkerRatio = contrast::ratioOfTones(darkerTone, backgroundTone);
    if (prefersLightForeground(backgroundTone)) {
        const bool negligibleDifference =
            std::abs(lighterRatio - darkerRatio) < 0.1 && lighterRatio < ratio && darkerRatio < ratio;
        return lighterRatio >= ratio || lighterRatio >= darkerRatio || negligibleDifference ? lighterTone
                                                                                            : darkerTone;
    }
    return darkerRatio >= ratio || darkerRatio >= lighterRatio ? darkerTone : lighterTone;
}

// `tone` as it is, or the foreground tone when it falls short of `ratio` against the background
// (always the latter when contrast is being reduced, which asks for no more than the minimum).
double meetContrast(double tone, double backgroundTone, double ratio, const Scheme& scheme) {
    if (scheme.contrastLevel < 0 || contrast::ratioOfTones(backgroundTone, tone) < ratio) {
        return foregroundTone(backgroundTone, ratio);
    }
    return tone;
}

double pairTone(Role role, const ToneDeltaPair& pair, double backgroundTone, const Scheme& scheme) {
    const bool aIsNearer = pair.polarity == Polarity::nearer ||
                           (pair.polarity == Polarity::lighter && !scheme.isDark) ||
                           (pair.polarity == Polarity::darker && scheme.isDark);
    const Role nearer = aIsNearer ? pair.roleA : pair.roleB;
    const Role farther = aIsNearer ? pair.roleB : pair.roleA;
    const Rule nearerRule = ruleOf(nearer, scheme);
    const Rule fartherRule = ruleOf(farther, scheme);
    const double expansion = scheme.isDark ? 1.0 : -1.0;
    const double delta = pair.delta;

    double nTone = meetContrast(initialTone(nearerRule, scheme), backgroundTone,
                                nearerRule.contrast.at(scheme.contrastLevel), scheme);
    double fTone = meetContrast(initialTone(fartherRule, scheme), backgroundTone,
                                fartherRule.contrast.at(scheme.contrastLevel), scheme);

    // Too close: push the farther one out, and if it hits the end of the range, pull the nearer in.
    if ((fTone - nTone) * expansion < delta) {
        fTone = std::clamp(nTone + delta * expansion, 0.0, 100.0);
        if ((fTone - nTone) * expansion < delta) {
            nTone = std::clamp(fTone - delta * expansion, 0.0, 100.0);
        }
    }

    // Keep out of the awkward 50..59 band.
    const auto moveNearerOut = [&] {
        if (expansion > 0) {
            nTone = 60.0;
            fTone = std::max(fTone, nTone + delta * expansion);
        } else {
            nTone = 49.0;
            fTone = std::min(fTone, nTone + delta * expansion);
        }
    };
    if (50.0 <= nTone && nTone < 60.0) {
        moveNearerOut();
    } else if (50.0 <= fTone && fTone < 60.0) {
        if (pair.stayTogether) {
            moveNearerOut();
        } else {
            fTone = expansion > 0 ? 60.0 : 49.0;
        }
    }
    return role == nearer ? nTone : fTone;
}

} // namespace

double toneOf(Role role, const Scheme& scheme) {
    const Rule rule = ruleOf(role, scheme);
    if (!rule.background) {
        return initialTone(rule, scheme);
    }
    const double backgroundTone = toneOf(*rule.background, scheme);
    if (rule.pair) {
        return pairTone(role, *rule.pair, backgroundTone, scheme);
    }
    const double ratio = rule.contrast.at(scheme.contrastLevel);
    double tone = meetContrast(initialTone(rule, scheme), backgroundTone, ratio, scheme);
    if (rule.isBackground && 50.0 <= tone && tone < 60.0) {
        tone = contrast::ratioOfTones(49.0, backgroundTone) >= ratio ? 49.0 : 60.0;
    }
    return tone;
}

Argb argbOf(Role role, const Scheme& scheme) {
    return paletteOf(ruleOf(role, scheme).palette, scheme.palettes).tone(toneOf(role, scheme));
}

} // namespace tw::theme::dynamic
