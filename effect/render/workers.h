// The worker instances of one shape: the pixel workers (painters.h) and the row workers (row_stages.h) for every
// repeat mode and compositing, at each depth. Included by the files that compile them, one per shape.
#pragma once

#include "render/painters.h"
#include "render/row_stages.h"
#include "render/shape_workers.h"

// Renders whose row workers have instances in lanes: shapes whose positions lanes compute (HasPairField), with a
// separable blend, which stage 2 composites in lanes. Others paint one pixel at a time in both stages.
constexpr bool HasLaneWorkers(int shape, int group)
{
    return HasPairField(shape) && group == COMPOSITE_SEPARABLE;
}

// The row workers in lanes V for info's repeat mode and compositing; null where the render has none in lanes.
template <class V, int Shape>
RowWorkers LaneRowWorkersOfShape(const GradInfo& info)
{
    return WithRepeat(info.repeat, [&]<int Repeat>() {
        return WithComposite(info, [&]<int Group, int Op>() {
            if constexpr (HasLaneWorkers(Shape, Group))
                return RowWorkers{&RowWorker<Depth8, V, Shape, Repeat, Group, Op>,
                                  &RowWorker<Depth16, V, Shape, Repeat, Group, Op>,
                                  &RowWorker<Depth32, V, Shape, Repeat, Group, Op>};
            else
                return RowWorkers{};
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
            using V = std::conditional_t<HasLaneWorkers(Shape, Group), BaseLanes, double>;
            return ShapeWorkers{&PixelWorker<Depth8, Shape, Repeat, Group, Op>,
                                &PixelWorker<Depth16, Shape, Repeat, Group, Op>,
                                &PixelWorker<Depth32, Shape, Repeat, Group, Op>,
                                {&RowWorker<Depth8, V, Shape, Repeat, Group, Op>,
                                 &RowWorker<Depth16, V, Shape, Repeat, Group, Op>,
                                 &RowWorker<Depth32, V, Shape, Repeat, Group, Op>}};
        });
    });
}
