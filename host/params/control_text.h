// A control's value as a user of a host types it, held to what the control can take: the forms of
// ParseParamValue, points also as percentages of the layer, numbers within their valid range.
#pragma once

#include <string>

#include "core/param_store.h"

namespace pilo {

// The value of `entry` for `text` on a layer of width × height: popups by choice or number, points 'x,y' in
// layer pixels or 'x%,y%' of the layer, colours '#RRGGBB' (no alpha: the effect's colours have none),
// numbers within the control's valid range, points and angles within what 16.16 fixed point holds.
// `shown` names the value in messages (the argument as typed, say). Throws std::invalid_argument saying
// what is wrong.
PF_ParamDef ParseControlText(const ParamEntry& entry, const std::string& text, A_long width, A_long height,
                             const std::string& shown);

// The definition with its point value at its default, which is a percentage of the layer, in the pixels of a
// layer of width × height; other types as they are.
PF_ParamDef WithPointDefaultInPixels(const PF_ParamDef& def, A_long width, A_long height);
// The control's default on a layer of width × height, as a new instance has it.
PF_ParamDef DefaultControlValue(const ParamEntry& entry, A_long width, A_long height);

}  // namespace pilo
