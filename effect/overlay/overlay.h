// On-composition overlay: the event handler.
#pragma once

#include "hostapi.h"

PF_Err HandleEvent(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_EventExtra* extra);
