#include "render/flat_regions.h"

#include "gradient/composite.h"
#include "gradient/walk.h"
#include "render/pixel_workers.h"

void PrepareFlatRegions8(GradInfo& info)
{
    info.has_flat_regions = 0;
    if (info.dither) return;
    // The ends depend on the shape, the tables on the compositing alone: each is instantiated once.
    FlatEnds ends{};
    const bool flat_ends = WithShapeAndRepeat(info.shape, info.repeat, [&]<int Shape, int Repeat>() {
        if constexpr (HasFlatEnds(Shape, Repeat)) ends = FlatEndsOf<Shape, Repeat>(info);
        return HasFlatEnds(Shape, Repeat);
    });
    if (!flat_ends) return;
    WithComposite(info, [&]<int Group, int Op>() {
        if constexpr (HasFlatRegionTables(Group)) {
            FillFlatRegions<Group, Op>(info, ends);
            info.has_flat_regions = 1;
        }
    });
}

