// The worker instances of one shape: the pixel workers (painters.h) and the row workers (row_stages.h) for every
// repeat mode and compositing, at each depth. Included by the files that compile them, one per shape.
#pragma once

#include "render/painters.h"
#include "render/row_stages.h"
#include "render/shape_workers.h"

// Renders whose row workers have instances in lanes: shapes whose positions lanes compute (HasPairField) with
// Constant repeat, whose colours lanes compute too, and a separable blend, which stage 2 composites in lanes; at
// 8 bits and in float (16-bit lanes would store lane by lane). Others paint one pixel at a time in both stages;
// fewer instances keep the sanitizer builds of these files short.
template <class Traits>
constexpr bool HasLaneWorkers(int shape, int repeat, int group)
{
    return HasPairField(shape) && repeat == REPEAT_CONSTANT && group == COMPOSITE_SEPARABLE &&
           !std::is_same_v<typename Traits::Pixel, PF_Pixel16>;
}

// The row worker of a depth in lanes V where the render has one in lanes; else, with Fallback, the one that
// paints a pixel at a time, without it, null.
template <class Traits, class V, bool Fallback, int Shape, int Repeat, int Group, int Op>
constexpr PF_IterateGenericFunc RowWorkerIn()
{
    if constexpr (HasLaneWorkers<Traits>(Shape, Repeat, Group))
        return &RowWorker<Traits, V, Shape, Repeat, Group, Op>;
    else if constexpr (Fallback)
        return &RowWorker<Traits, double, Shape, Repeat, Group, Op>;
    else
        return nullptr;
}

// The row workers in lanes V for info's repeat mode and compositing; null at the depths where the render has
// none in lanes.
template <class V, int Shape>
RowWorkers LaneRowWorkersOfShape(const GradInfo& info)
{
    return WithRepeat(info.repeat, [&]<int Repeat>() {
        return WithComposite(info, [&]<int Group, int Op>() {
            return RowWorkers{RowWorkerIn<Depth8, V, false, Shape, Repeat, Group, Op>(),
                              RowWorkerIn<Depth16, V, false, Shape, Repeat, Group, Op>(),
                              RowWorkerIn<Depth32, V, false, Shape, Repeat, Group, Op>()};
        });
    });
}

#if defined(PILO_HAS_LANES2)
using BaseLanes = Lanes2;
#else
using BaseLanes = double;
#endif

template <int Shape>
ShapeWorkers WorkersOfShape(const GradInfo& info)
{
    return WithRepeat(info.repeat, [&]<int Repeat>() {
        return WithComposite(info, [&]<int Group, int Op>() {
            return ShapeWorkers{&PixelWorker<Depth8, Shape, Repeat, Group, Op>,
                                &PixelWorker<Depth16, Shape, Repeat, Group, Op>,
                                &PixelWorker<Depth32, Shape, Repeat, Group, Op>,
                                {RowWorkerIn<Depth8, BaseLanes, true, Shape, Repeat, Group, Op>(),
                                 RowWorkerIn<Depth16, BaseLanes, true, Shape, Repeat, Group, Op>(),
                                 RowWorkerIn<Depth32, BaseLanes, true, Shape, Repeat, Group, Op>()}};
        });
    });
}
