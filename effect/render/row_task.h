// One render painted a row at a time: the refcon of the row workers.
#pragma once

#include "gradient/grad_info.h"
#include "hostapi.h"

// One render painted a row at a time (the refcon of the row workers): every pixel of dst with the pixel of
// src at the same position as its input, transparent black where src has none (src may be null), exactly as
// the iterate suite pairs them for the pixel worker of that depth. src and dst are of the worker's depth.
struct RowTask {
    const GradInfo* info;
    const PF_LayerDef* src;
    PF_LayerDef* dst;
    A_long rows_per_call;  // at least 1
};
