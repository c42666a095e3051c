// Parameter interaction: UI state, coordinate-mode switch and colour swap.
#pragma once

#include <array>

#include "common/params.h"
#include "hostapi.h"

// PF_Cmd_UPDATE_PARAMS_UI: greys, and mostly hides, the controls that do not apply to the current values.
PF_Err UpdateParamsUI(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[]);
// PF_Cmd_USER_CHANGED_PARAM: the coordinate-mode switch and the colour swap.
PF_Err UserChangedParam(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                        const PF_UserChangedParamExtra* extra);

// The values that decide which controls apply.
struct UiInputs {
    A_long geometry;
    A_long coord_mode;
    A_long blend_mode;
    A_long dither;
    A_long stop_count;  // Stop Count as given
};

// One control's state under the current values.
struct UiRule {
    PF_ParamIndex index;
    bool enabled;             // the control applies
    bool hide_when_disabled;  // a control that does not apply is hidden as well as greyed
};

// Twelve rows for the placement, form and rendering controls, then three per inner stop (its colour,
// opacity and position, shown while the stop is in use).
inline constexpr int kUiRuleCount = 12 + 3 * (kLastInnerStop - kFirstInnerStop + 1);
// The rows in the order they are applied.
std::array<UiRule, kUiRuleCount> EvaluateUiRules(const UiInputs& inputs);

// Gradient Start and End of the description by centre, rotation (fixed-point degrees) and size; rotation and
// size are as shown on pixels pixel_aspect rows wide (1: square).
struct PointPair {
    PF_FixedPoint start;
    PF_FixedPoint end;
};
PointPair PointsFromCenter(PF_FixedPoint center, PF_Fixed rotation, double size, double pixel_aspect);

// Centre, rotation and size of the description by two points. Coincident points give no direction, so the
// rotation is then left to the caller's current value. Rotation and size are as shown, as above.
struct CenterPlacement {
    PF_FixedPoint center;
    bool has_rotation;
    PF_Fixed rotation;
    double size;
};
CenterPlacement CenterFromPoints(PF_FixedPoint start, PF_FixedPoint end, double pixel_aspect);

// True if any of the listed parameters has a keyframe. Never raises: a missing suite or reference ends the
// search with what was found so far.
bool AnyKeyframed(PF_InData* in_data, const PF_ParamIndex* indices, int count);
