// Which of the effect's parameters a user sets, and how their keyframes join, as every adapter shows them.
#pragma once

#include "hostapi.h"

namespace pilo {

// Whether a parameter of this type holds a value a user sets (not a group, a button or the input layer).
bool IsUserControl(PF_ParamType type);

// Whether a control of this type holds its value from one keyframe to the next (a choice, on or off) rather
// than being interpolated between them.
bool HeldBetweenKeys(PF_ParamType type);

}  // namespace pilo
