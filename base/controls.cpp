/*
 * Sorts parameter types without keeping state; a type not listed gets false from both tests.
 */
#include "base/controls.h"

namespace pilo {

bool IsUserControl(PF_ParamType type)
{
    switch (type) {
    case PF_Param_POPUP:
    case PF_Param_CHECKBOX:
    case PF_Param_COLOR:
    case PF_Param_POINT:
    case PF_Param_ANGLE:
    case PF_Param_SLIDER:
    case PF_Param_FLOAT_SLIDER: return true;
    default: return false;
    }
}

bool HeldBetweenKeys(PF_ParamType type)
{
    // Sliders, colours, points and angles give false.
    return type == PF_Param_POPUP || type == PF_Param_CHECKBOX;
}

}  // namespace pilo
