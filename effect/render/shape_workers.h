// The worker instances for one render, at each depth: those of each shape are compiled apart (workers_<shape>.cpp).
#pragma once

#include "gradient/grad_info.h"
#include "hostapi.h"

struct ShapeWorkers {
    PF_IteratePixel8Func pixel8;
    PF_IteratePixel16Func pixel16;
    PF_IteratePixelFloatFunc pixel_float;
    PF_IterateGenericFunc row8;
    PF_IterateGenericFunc row16;
    PF_IterateGenericFunc row_float;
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
