// The worker instances for one render, at each depth: those of each shape are compiled apart (workers_<shape>.cpp,
// and workers_<shape>_lanes4.cpp for the row workers in four lanes).
#pragma once

#include "gradient/grad_info.h"
#include "hostapi.h"

struct RowWorkers {
    PF_IterateGenericFunc row8;
    PF_IterateGenericFunc row16;
    PF_IterateGenericFunc row_float;
};

struct ShapeWorkers {
    PF_IteratePixel8Func pixel8;
    PF_IteratePixel16Func pixel16;
    PF_IteratePixelFloatFunc pixel_float;
    RowWorkers rows;  // in the lanes every x86-64 processor has (two), or one
};

// The workers for info's repeat mode and compositing, for a render of Shape (a ShapeOf value).
template <int Shape>
ShapeWorkers WorkersOfShape(const GradInfo& info);

// Compiled in workers_<shape>.cpp alone.
extern template ShapeWorkers WorkersOfShape<GEOMETRY_LINEAR>(const GradInfo& info);
extern template ShapeWorkers WorkersOfShape<GEOMETRY_ELLIPSE>(const GradInfo& info);
extern template ShapeWorkers WorkersOfShape<GEOMETRY_RECTANGLE>(const GradInfo& info);
extern template ShapeWorkers WorkersOfShape<GEOMETRY_POLYGON>(const GradInfo& info);
extern template ShapeWorkers WorkersOfShape<GEOMETRY_ANGULAR>(const GradInfo& info);

#if defined(PILO_LANES4_WORKERS)
// The row workers in four lanes (AVX2) for info's repeat mode and compositing, at the depths where a render of
// that shape has them (null elsewhere). Compiled for AVX2 in workers_<shape>_lanes4.cpp: called only where the processor
// has it.
RowWorkers Lanes4RowWorkersLinear(const GradInfo& info);
RowWorkers Lanes4RowWorkersEllipse(const GradInfo& info);
#endif
