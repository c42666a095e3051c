// The service's properties: one per control of the effect, named by its display name, holding text in the
// forms a user types (popups by name, '#RRGGBB', on/off, numbers in the control's unit, points 'x,y' in
// the profile's pixels or 'x%,y%') or MLT's keyframes of them ("0=100;24=500"), read at a frame position.
#pragma once

#include <framework/mlt.h>

#include <string>
#include <vector>

#include "core/param_store.h"

namespace pilo::mlt {

// One coordinate of a point control as a property of its own, for editors that offer numbers but no second
// box on the monitor: "Gradient Start X" is the x of Gradient Start as a percentage of the frame's width (the
// form 'x%,y%' takes), "Gradient Start Y" its y of the height. When set, it replaces that coordinate of the
// point property's value.
struct PointAxis {
    int index = 0;          // the point control's parameter index
    bool vertical = false;  // y (of the height) rather than x (of the width)
    std::string name;       // the property: the point's name, " X" or " Y"
};
// The coordinates of every point control among `controls`, x before y, in the controls' order.
std::vector<PointAxis> ServicePointAxes(const ParamStore& store, const std::vector<int>& controls);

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
    // A coordinate property's text (a percentage, or MLT's keyframes of them) as a value of the point control
    // `entry` (axis.index's) whose other coordinate is 0. Throws as Parse does, naming axis.name.
    static ControlValue ParseAxis(const ParamEntry& entry, const PointAxis& axis, const std::string& text,
                                  A_long width, A_long height, const AnimationClock& clock);

    ControlValue(ControlValue&& other) noexcept;
    ControlValue& operator=(ControlValue&& other) noexcept;
    ControlValue(const ControlValue&) = delete;
    ControlValue& operator=(const ControlValue&) = delete;
    ~ControlValue();

    // The value at a frame position, as the effect takes it.
    PF_ParamDef At(int position) const;

private:
    explicit ControlValue(const PF_ParamDef& def);
    // Parse with each value (the whole text or one keyframe's) checked by `parse`, messages naming `name`.
    template <class ParseOne>
    static ControlValue ParseWith(const ParamEntry& entry, const std::string& name, const std::string& text,
                                  const AnimationClock& clock, const ParseOne& parse);

    PF_ParamDef def_;              // the control's definition: its type, range and (as value) the constant
    mlt_animation keys_ = nullptr;  // null for a constant
};

}  // namespace pilo::mlt
