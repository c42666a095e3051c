// The popups' items: each popup's values by name and one table per popup (value, display text and, for
// Blend Mode, what the render does with it). Parameter set-up joins the texts into the host's choice string.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "pf_types.h"

// Popup values count from 1, the item's position in the list, so 0 is not an item in any of these
// enums.
enum { GEOMETRY_LINEAR = 1, GEOMETRY_ELLIPSE, GEOMETRY_RECTANGLE, GEOMETRY_POLYGON, GEOMETRY_ANGULAR };
enum { COORD_MODE_SIZE_ANGLE = 1, COORD_MODE_TWO_POINTS = 2 };
enum { DIRECTION_CLOCKWISE = 1, DIRECTION_COUNTER_CLOCKWISE = 2 };
enum { REPEAT_CYCLE = 1, REPEAT_MIRROR, REPEAT_CONSTANT };
enum { FALLOFF_LINEAR = 1, FALLOFF_SMOOTH_IN_OUT, FALLOFF_SMOOTH_IN, FALLOFF_SMOOTH_OUT };
// Each value is also a row position in kInterpolationItems, so inserting an item in the middle
// renumbers the ones after it and needs a table row at the same place.
enum {
    INTERP_RGB = 1,
    INTERP_LINEAR_RGB,
    INTERP_LAB,
    INTERP_HCL,
    INTERP_HSV_CW,
    INTERP_HSV_CCW,
    INTERP_OKLAB,
    INTERP_OKLCH
};
// Separators ("(-") hold popup positions of their own.
enum {
    BLEND_MODE_NONE = 1,
    BLEND_MODE_NORMAL,
    BLEND_MODE_STENCIL_ALPHA,
    BLEND_MODE_SILHOUETTE_ALPHA,
    // A separator uses up a number like any other item: this one is 5, so Add is 6 and not 5.
    BLEND_MODE_SEPARATOR_1,
    BLEND_MODE_ADD,
    BLEND_MODE_NEGATIVE_ADD,
    BLEND_MODE_MULTIPLY,
    BLEND_MODE_SCREEN,
    BLEND_MODE_SEPARATOR_2,
    BLEND_MODE_OVERLAY,
    BLEND_MODE_SOFT_LIGHT,
    BLEND_MODE_HARD_LIGHT,
    BLEND_MODE_LINEAR_LIGHT,
    BLEND_MODE_SEPARATOR_3,
    BLEND_MODE_LIGHTEN,
    BLEND_MODE_DARKEN,
    BLEND_MODE_DIFFERENCE,
    BLEND_MODE_SEPARATOR_4,
    BLEND_MODE_HUE,
    BLEND_MODE_SATURATION,
    BLEND_MODE_COLOR,
    BLEND_MODE_LUMINOSITY,
    BLEND_MODE_SEPARATOR_5,
    BLEND_MODE_DITHER,
    BLEND_MODE_DITHER_ONLY,
};

// Compositing classes (`blend_kind`).
enum { BLEND_KIND_REPLACE = 0, BLEND_KIND_STENCIL = 1, BLEND_KIND_BLEND = 2, BLEND_KIND_SILHOUETTE = 3 };

// Blend operations within BLEND_KIND_BLEND (`blend_op`).
enum {
    // These numbers are independent of the popup's and follow another order: Soft Light is popup
    // value 12 but operation 10, while Hard Light is 13 but 6. Go from one to the other through
    // kBlendModeItems, never by arithmetic.
    BLEND_OP_NORMAL = 0,
    BLEND_OP_ADD,
    BLEND_OP_NEGATIVE_ADD,
    BLEND_OP_MULTIPLY,
    BLEND_OP_SCREEN,
    BLEND_OP_OVERLAY,
    BLEND_OP_HARD_LIGHT,
    BLEND_OP_LIGHTEN,
    BLEND_OP_DARKEN,
    BLEND_OP_DIFFERENCE,
    BLEND_OP_SOFT_LIGHT,
    BLEND_OP_LINEAR_LIGHT,
    BLEND_OP_HUE,
    BLEND_OP_SATURATION,
    BLEND_OP_COLOR,
    BLEND_OP_LUMINOSITY,
    BLEND_OP_DITHER,
    BLEND_OP_DITHER_ONLY,
};

// A row of a plain popup. The text is what the host shows; JoinChoices puts '|' between items, so
// a text must not contain that character itself.
struct PopupItem {
    A_long value;
    const char* text;
};

// A row of the Blend Mode popup. It shares the names value and text with PopupItem, which is what
// lets the templates below work on either type.
struct BlendModeItem {
    A_long value;
    const char* text;
    int32_t blend_kind;
    // Has a meaning only with BLEND_KIND_BLEND; the rows of the other kinds carry BLEND_OP_NORMAL
    // as a filler.
    int32_t blend_op;
};

// Tables are inline constexpr at namespace scope, which gives them the static storage that a
// reference template parameter such as that of kChoiceString needs.
inline constexpr PopupItem kGeometryItems[] = {
    {GEOMETRY_LINEAR, "Linear"},
    {GEOMETRY_ELLIPSE, "Ellipse"},
    {GEOMETRY_RECTANGLE, "Rectangle"},
    {GEOMETRY_POLYGON, "Polygon"},
    {GEOMETRY_ANGULAR, "Angular"},
};
inline constexpr PopupItem kCoordModeItems[] = {
    {COORD_MODE_SIZE_ANGLE, "Size & Angle"},
    {COORD_MODE_TWO_POINTS, "Two Points"},
};
inline constexpr PopupItem kDirectionItems[] = {
    {DIRECTION_CLOCKWISE, "Clockwise"},
    {DIRECTION_COUNTER_CLOCKWISE, "Counter-clockwise"},
};
inline constexpr PopupItem kRepeatItems[] = {
    {REPEAT_CYCLE, "Cycle"},
    {REPEAT_MIRROR, "Mirror"},
    {REPEAT_CONSTANT, "Constant"},
};
inline constexpr PopupItem kFalloffItems[] = {
    {FALLOFF_LINEAR, "Linear"},
    {FALLOFF_SMOOTH_IN_OUT, "Smooth In Out"},
    {FALLOFF_SMOOTH_IN, "Smooth In"},
    {FALLOFF_SMOOTH_OUT, "Smooth Out"},
};
inline constexpr PopupItem kInterpolationItems[] = {
    {INTERP_RGB, "RGB"},
    {INTERP_LINEAR_RGB, "Linear RGB"},
    {INTERP_LAB, "Lab"},
    {INTERP_HCL, "HCL"},
    {INTERP_HSV_CW, "HSV CW"},
    {INTERP_HSV_CCW, "HSV CCW"},
    {INTERP_OKLAB, "Oklab"},
    {INTERP_OKLCH, "OkLCh"},
};
// Separators and any value outside the list behave as Normal.
inline constexpr BlendModeItem kBlendModeItems[] = {
    {BLEND_MODE_NONE, "None", BLEND_KIND_REPLACE, BLEND_OP_NORMAL},
    {BLEND_MODE_NORMAL, "Normal", BLEND_KIND_BLEND, BLEND_OP_NORMAL},
    {BLEND_MODE_STENCIL_ALPHA, "Stencil Alpha", BLEND_KIND_STENCIL, BLEND_OP_NORMAL},
    {BLEND_MODE_SILHOUETTE_ALPHA, "Silhouette Alpha", BLEND_KIND_SILHOUETTE, BLEND_OP_NORMAL},
    {BLEND_MODE_SEPARATOR_1, "(-", BLEND_KIND_BLEND, BLEND_OP_NORMAL},
    {BLEND_MODE_ADD, "Add", BLEND_KIND_BLEND, BLEND_OP_ADD},
    {BLEND_MODE_NEGATIVE_ADD, "Negative Add", BLEND_KIND_BLEND, BLEND_OP_NEGATIVE_ADD},
    {BLEND_MODE_MULTIPLY, "Multiply", BLEND_KIND_BLEND, BLEND_OP_MULTIPLY},
    {BLEND_MODE_SCREEN, "Screen", BLEND_KIND_BLEND, BLEND_OP_SCREEN},
    {BLEND_MODE_SEPARATOR_2, "(-", BLEND_KIND_BLEND, BLEND_OP_NORMAL},
    {BLEND_MODE_OVERLAY, "Overlay", BLEND_KIND_BLEND, BLEND_OP_OVERLAY},
    {BLEND_MODE_SOFT_LIGHT, "Soft Light", BLEND_KIND_BLEND, BLEND_OP_SOFT_LIGHT},
    {BLEND_MODE_HARD_LIGHT, "Hard Light", BLEND_KIND_BLEND, BLEND_OP_HARD_LIGHT},
    {BLEND_MODE_LINEAR_LIGHT, "Linear Light", BLEND_KIND_BLEND, BLEND_OP_LINEAR_LIGHT},
    {BLEND_MODE_SEPARATOR_3, "(-", BLEND_KIND_BLEND, BLEND_OP_NORMAL},
    {BLEND_MODE_LIGHTEN, "Lighten", BLEND_KIND_BLEND, BLEND_OP_LIGHTEN},
    {BLEND_MODE_DARKEN, "Darken", BLEND_KIND_BLEND, BLEND_OP_DARKEN},
    {BLEND_MODE_DIFFERENCE, "Difference", BLEND_KIND_BLEND, BLEND_OP_DIFFERENCE},
    {BLEND_MODE_SEPARATOR_4, "(-", BLEND_KIND_BLEND, BLEND_OP_NORMAL},
    {BLEND_MODE_HUE, "Hue", BLEND_KIND_BLEND, BLEND_OP_HUE},
    {BLEND_MODE_SATURATION, "Saturation", BLEND_KIND_BLEND, BLEND_OP_SATURATION},
    {BLEND_MODE_COLOR, "Color", BLEND_KIND_BLEND, BLEND_OP_COLOR},
    {BLEND_MODE_LUMINOSITY, "Luminosity", BLEND_KIND_BLEND, BLEND_OP_LUMINOSITY},
    {BLEND_MODE_SEPARATOR_5, "(-", BLEND_KIND_BLEND, BLEND_OP_NORMAL},
    {BLEND_MODE_DITHER, "Dither", BLEND_KIND_BLEND, BLEND_OP_DITHER},
    {BLEND_MODE_DITHER_ONLY, "Dither Only", BLEND_KIND_BLEND, BLEND_OP_DITHER_ONLY},
};

namespace popup_detail {

// Item i holds popup value i + 1: the tables list every position, in order.
template <typename Item, std::size_t N>
constexpr bool InPopupOrder(const Item (&items)[N])
{
    // The loop compares position with value, so a row that is swapped, doubled or left out in the
    // middle fails at the first place where the two part.
    for (std::size_t i = 0; i < N; ++i)
        if (items[i].value != static_cast<A_long>(i + 1)) return false;
    return true;
}
// Checked at compile time because BlendModeItemOf indexes its table by value - 1, and because the
// joined choice string carries no numbers: an item's place in it is all that ties its text to its
// value.
static_assert(InPopupOrder(kGeometryItems) && InPopupOrder(kCoordModeItems) && InPopupOrder(kDirectionItems) &&
              InPopupOrder(kRepeatItems) && InPopupOrder(kFalloffItems) && InPopupOrder(kInterpolationItems) &&
              InPopupOrder(kBlendModeItems));

// std::strlen is not constexpr, and the length is needed at compile time as an array size.
constexpr std::size_t TextLength(const char* text)
{
    std::size_t n = 0;
    while (text[n] != '\0') ++n;
    return n;
}

// Bytes of the '|'-joined texts with their terminating zero.
template <const auto& kItems>
constexpr std::size_t ChoiceBytes()
{
    std::size_t n = 0;
    // The extra byte per item pays for the '|' between items and, once, for the terminating zero.
    // Direction has texts of 9 and 17 characters: 10 + 18 = 28 bytes, which is 26 characters, one
    // '|' and the zero.
    for (const auto& item : kItems) n += TextLength(item.text) + 1;
    return n;
}

// Builds the choice string during compilation, in an array of exactly ChoiceBytes, so that nothing
// is allocated or joined at run time.
template <const auto& kItems>
constexpr std::array<char, ChoiceBytes<kItems>()> JoinChoices()
{
    // Value-initialised to zeros; the loop below never writes the last byte, which therefore ends
    // the string.
    std::array<char, ChoiceBytes<kItems>()> joined{};
    std::size_t at = 0;
    for (const auto& item : kItems) {
        // A '|' goes before every item but the first. The test looks at the write position, not at
        // an item number, so it relies on the first item's text not being empty.
        if (at != 0) joined[at++] = '|';
        for (const char* c = item.text; *c != '\0'; ++c) joined[at++] = *c;
    }
    // By now the write position is one short of the array's size, 27 of 28 for Direction.
    return joined;
}

}  // namespace popup_detail

// The popup's items as the host's choice string, "First|Second|...".
template <const auto& kItems>
inline constexpr auto kChoiceString = popup_detail::JoinChoices<kItems>();

// The count comes from the array's type, so it follows the table when rows are added. Separators
// are counted too: Blend Mode gives 26, five of them separators.
template <typename Item, std::size_t N>
constexpr A_short PopupCount(const Item (&)[N])
{
    return static_cast<A_short>(N);
}

// The row of a Blend Mode value; values outside the list give Normal's (separators are Normal too).
constexpr const BlendModeItem& BlendModeItemOf(A_long value)
{
    // The range is tested before the table is indexed, so zero, negative and too large values
    // never reach it.
    const bool listed = value >= 1 && value <= PopupCount(kBlendModeItems);
    // Rows start at 0 and values at 1: Overlay, value 11, is row 10, while 0 or 27 gives row 1,
    // Normal. A separator such as 5 returns its own row, with the text "(-" but Normal's kind and
    // operation.
    return kBlendModeItems[listed ? value - 1 : BLEND_MODE_NORMAL - 1];
}
