// Render commands.
#pragma once

#include "hostapi.h"

// The host calls this before SmartRender, which takes no parameter array of its own.
PF_Err SmartPreRender(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_PreRenderExtra* extra);
PF_Err SmartRender(PF_InData* in_data, PF_SmartRenderExtra* extra);
PF_Err Render(PF_InData* in_data, PF_ParamDef* params[], PF_LayerDef* output);
