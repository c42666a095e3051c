// The effect's user controls as frei0r parameters, derived from the definitions the effect adds at setup:
// popups as strings holding the choice text, checkboxes as booleans, colours as colours, points as positions
// in fractions of the frame, numbers and angles as doubles ([0, 1] spans a slider's range; 0°..360° for
// angles).
#pragma once

#include "frei0r_api.h"

#include <string>
#include <vector>

#include "hostapi.h"
#include "core/param_store.h"

namespace pilo::frei0r {

// A frei0r parameter's value as a host sets and reads it.
struct Frei0rValue {
    double number = 0;                 // F0R_PARAM_DOUBLE and F0R_PARAM_BOOL
    f0r_param_color_t color{};         // F0R_PARAM_COLOR
    f0r_param_position_t position{};   // F0R_PARAM_POSITION
    std::string text;                  // F0R_PARAM_STRING
};

struct Frei0rParam {
    int index = 0;               // the effect's parameter index
    std::string name;            // its display name
    int type = 0;                // F0R_PARAM_*
    std::string explanation;     // the natural units: what 0 and 1 stand for, and the default
    Frei0rValue frei0r_default;  // the effect's default in frei0r's units
    std::string natural_default;
};

// Every control a user sets, in the effect's order: all but groups, buttons and the bookkeeping flag at
// `skip_index`.
std::vector<Frei0rParam> MapParams(const ParamStore& store, int skip_index);

// The effect's value for a frei0r value, on a frame of width × height; false when the value cannot be
// taken (not finite, or not one of a popup's choices), leaving `value` untouched.
bool ToEffectValue(const ParamEntry& entry, const Frei0rValue& frei0r, A_long width, A_long height,
                   PF_ParamDef& value);

// How a number, angle or slider's frei0r value maps to its natural value: natural = offset + frei0r × factor,
// within [valid_min, valid_max] (angles have no ends: ±infinity).
struct NaturalScale {
    double factor = 1, offset = 0;
    double valid_min = 0, valid_max = 0;
    bool whole = false;  // an integer slider
};
NaturalScale ScaleOf(const PF_ParamDef& def);

// A slider's natural value for a frei0r number: [0, 1] spans the slider range, the line goes on to the
// valid range and stops at its ends. Angles: [0, 1] is 0°..360°.
double SliderValue(const PF_ParamDef& def, double number);

}  // namespace pilo::frei0r
