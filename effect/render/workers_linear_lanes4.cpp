// The row workers of Linear renders in four lanes; this file alone is compiled for AVX2.
#include "render/workers.h"

RowWorkers Lanes4RowWorkersLinear(const GradInfo& info)
{
    return LaneRowWorkersOfShape<Lanes4, GEOMETRY_LINEAR>(info);
}
