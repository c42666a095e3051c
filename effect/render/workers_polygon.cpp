// The workers of Polygon renders.
#include "render/painters.h"

template ShapeWorkers WorkersOfShape<GEOMETRY_POLYGON>(const GradInfo& info);
