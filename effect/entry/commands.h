// Command handlers of the entry subsystem.
#pragma once

#include "hostapi.h"

PF_Err About(PF_InData* in_data, PF_OutData* out_data);
PF_Err GlobalSetup(PF_OutData* out_data);
PF_Err ParamsSetup(PF_InData* in_data, PF_OutData* out_data);
PF_Err QueryDynamicFlags(PF_InData* in_data, PF_OutData* out_data);

