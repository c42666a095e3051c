// The workers of Polygon renders.
#include "render/workers.h"

template ShapeWorkers WorkersOfShape<GEOMETRY_POLYGON>(const GradInfo& info);
