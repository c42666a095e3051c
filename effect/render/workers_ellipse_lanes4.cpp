// The row workers of Ellipse renders in four lanes; this file alone is compiled for AVX2.
#include "render/workers.h"

RowWorkers Lanes4RowWorkersEllipse(const GradInfo& info)
{
    return LaneRowWorkersOfShape<Lanes4, GEOMETRY_ELLIPSE>(info);
}
