// The service's properties: one per control of the effect, named by its display name, holding text in the
// forms a user types (popups by name, '#RRGGBB', on/off, numbers in the control's unit, points 'x,y' in
// the profile's pixels or 'x%,y%') or MLT's keyframes of them ("0=100;24=500"), read at a frame position.
#pragma once

#include <framework/mlt.h>

#include <string>
#include <vector>

#include "core/param_store.h"

namespace pilo::mlt {

// The effect's controls a user sets, in the effect's order: every parameter with a value but the bookkeeping
// flag at `skip_index`.
std::vector<int> ServiceControls(const ParamStore& store, int skip_index);

// A point as MLT's editors write one, as "x,y": two numbers apart by a comma or blanks ("640 360",
// "50%,25%"), or a rectangle "x y w h" (and an opacity after it) standing for its centre, its parts in the
// pixels of a layer of width × height or percentages of it. Other text is returned as it is, for the point
// parser to refuse with the form it expects.
std::string PointText(const std::string& text, A_long width, A_long height);
// A colour as MLT and Kdenlive write it, 0xRRGGBBAA, in the effect's form: '#RRGGBB' when opaque,
// '#RRGGBBAA' otherwise (which the control refuses, naming the alpha); other text unchanged.
std::string ColorText(const std::string& text);

// The keyframe times, in frames: a property's animation is read for `length` frames (keyframes counted
// from the end need it) at `fps` (clock times as keyframe times need it).
struct AnimationClock {
    double fps = 25;
    int length = 0;
};

// The value of one control as a property's text gives it over time: a constant or MLT's keyframes, each
// keyframe's value checked as the control checks it. Numbers, angles, points and colours are interpolated
// as MLT interpolates its own ('=' linear, '~=' smooth, '|=' held); popups and checkboxes are held.
class ControlValue {
public:
    // The control's default, on a layer of width × height (points in its pixels).
    static ControlValue Default(const ParamEntry& entry, A_long width, A_long height);
    // Throws std::invalid_argument naming the property and saying what is wrong with `text`.
    static ControlValue Parse(const ParamEntry& entry, const std::string& text, A_long width, A_long height,
                              const AnimationClock& clock);

    ControlValue(ControlValue&& other) noexcept;
    ControlValue& operator=(ControlValue&& other) noexcept;
    ControlValue(const ControlValue&) = delete;
    ControlValue& operator=(const ControlValue&) = delete;
    ~ControlValue();

    // The value at a frame position, as the effect takes it.
    PF_ParamDef At(int position) const;

private:
    explicit ControlValue(const PF_ParamDef& def);

    PF_ParamDef def_;              // the control's definition: its type, range and (as value) the constant
    mlt_animation keys_ = nullptr;  // null for a constant
};

}  // namespace pilo::mlt
