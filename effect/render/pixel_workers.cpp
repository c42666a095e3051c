#include "render/pixel_workers.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "common/suite_handler.h"
#include "gradient/shape_field.h"
#include "render/shape_workers.h"

namespace {

// The output's pixel format; ARGB32 when the world suite is missing or the query fails. The world suite has a
// handler of its own, so it goes back before the iterate suite is taken.
PF_PixelFormat OutputPixelFormat(const SPBasicSuite* basic, const PF_LayerDef* dst)
{
    PF_PixelFormat format = PF_PixelFormat_ARGB32;
    AEGP_SuiteHandler suites(basic);
    const PF_WorldSuite2* world_suite = suites.TryWorldSuite2();
    if (!world_suite) return format;
    PF_PixelFormat queried = PF_PixelFormat_ARGB32;
    // A failed query may leave anything in its result; it is not trusted to pick the pixel size.
    if (world_suite->PF_GetPixelFormat && world_suite->PF_GetPixelFormat(dst, &queried) == PF_Err_NONE)
        format = queried;
    return format;
}

// Rows one call of a row worker paints in an output of rows rows: blocks of 8 to 32, as large as leaves at
// least 32 calls for the host's threads to share. A Linear gradient across the rows computes its gradient
// colours once per block where the block's rows share their positions (RowWorker), so larger blocks compute
// fewer.
A_long RowsPerCall(A_long rows)
{
    return std::clamp<A_long>(rows / 32 / 8 * 8, 8, 32);
}

// Calls of a row worker that paint rows rows, rows_per_call at a time.
A_long RowCalls(A_long rows, A_long rows_per_call)
{
    return rows <= 0 ? 0 : rows / rows_per_call + (rows % rows_per_call != 0 ? 1 : 0);
}

// The suite whose iterate_generic paints 16-bit and float output a row at a time, or null: the per-pixel
// iterate of the depth's own suite paints it then. Rows only where the workers read the source world
// themselves (the smart render): the iterator's input world, whose depth its iterate checks, is not read.
const PF_Iterate8Suite2* DeepRowsSuite(AEGP_SuiteHandler& suites, const GradInfo& info, const PF_LayerDef* dst)
{
    if (!info.has_source_world || !dst) return nullptr;
    const PF_Iterate8Suite2* rows = suites.TryIterate8Suite2();
    return rows && rows->iterate_generic ? rows : nullptr;
}

// The worker instances for info's shape, repeat mode and compositing, the row workers in info's lanes.
ShapeWorkers WorkersOf(const GradInfo& info)
{
    ShapeWorkers workers = WithShape(info.shape, [&]<int Shape>() { return WorkersOfShape<Shape>(info); });
#if defined(PILO_LANES4_WORKERS)
    if (info.lanes == 4) {
        const int shape = ShapeOf(info.shape);
        const RowWorkers wide = shape == GEOMETRY_LINEAR    ? Lanes4RowWorkersLinear(info)
                                : shape == GEOMETRY_ELLIPSE ? Lanes4RowWorkersEllipse(info)
                                                            : RowWorkers{};
        if (wide.row8) workers.rows.row8 = wide.row8;
        if (wide.row16) workers.rows.row16 = wide.row16;
        if (wide.row_float) workers.rows.row_float = wide.row_float;
    }
#endif
    return workers;
}

}  // namespace

int32_t WidestLanes()
{
#if defined(PILO_LANES4_WORKERS)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return 4;
#endif
    return 2;
}

PF_IteratePixel8Func PixelWorker8(const GradInfo& info)
{
    return WorkersOf(info).pixel8;
}

PF_IteratePixel16Func PixelWorker16(const GradInfo& info)
{
    return WorkersOf(info).pixel16;
}

PF_IteratePixelFloatFunc PixelWorkerFloat(const GradInfo& info)
{
    return WorkersOf(info).pixel_float;
}

PF_IterateGenericFunc RowWorker8(const GradInfo& info)
{
    return WorkersOf(info).rows.row8;
}

PF_IterateGenericFunc RowWorker16(const GradInfo& info)
{
    return WorkersOf(info).rows.row16;
}

PF_IterateGenericFunc RowWorkerFloat(const GradInfo& info)
{
    return WorkersOf(info).rows.row_float;
}

PF_Err IteratePixels(PF_InData* in_data, GradInfo& info, PF_LayerDef* src, PF_LayerDef* dst)
{
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    const A_long rows_count = dst ? dst->height : 0;
    const PF_PixelFormat format = OutputPixelFormat(in_data->pica_basicP, dst);
    info.lanes = WidestLanes();
    if (format == PF_PixelFormat_ARGB64 || format == PF_PixelFormat_ARGB128)
        info.has_flat_regions = 0;
    else
        PrepareFlatRegions8(info);
    // The workers read a source world of their own; the iterator's input is then never looked at.
    RowTask task{&info, info.has_source_world ? nullptr : src, dst, RowsPerCall(rows_count)};
    const A_long calls = RowCalls(rows_count, task.rows_per_call);
    switch (format) {
    case PF_PixelFormat_ARGB64: {
        const PF_iterate16Suite2* iterate16 = suites.Iterate16Suite2();
        if (const PF_Iterate8Suite2* rows = DeepRowsSuite(suites, info, dst))
            return rows->iterate_generic(calls, &task, RowWorker16(info));
        return iterate16->iterate(in_data, 0, rows_count, src, nullptr, &info, PixelWorker16(info), dst);
    }
    case PF_PixelFormat_ARGB128: {
        const PF_iterateFloatSuite1* iterate_float = suites.IterateFloatSuite1();
        if (const PF_Iterate8Suite2* rows = DeepRowsSuite(suites, info, dst))
            return rows->iterate_generic(calls, &task, RowWorkerFloat(info));
        return iterate_float->iterate(in_data, 0, rows_count, src, nullptr, &info, PixelWorkerFloat(info), dst);
    }
    default: {
        const PF_Iterate8Suite2* iterate8 = suites.Iterate8Suite2();
        if (!iterate8->iterate_generic || !dst)
            return iterate8->iterate(in_data, 0, rows_count, src, nullptr, &info, PixelWorker8(info), dst);
        return iterate8->iterate_generic(calls, &task, RowWorker8(info));
    }
    }
}
