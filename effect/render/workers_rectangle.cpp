// The workers of Rectangle renders.
#include "render/painters.h"

template ShapeWorkers WorkersOfShape<GEOMETRY_RECTANGLE>(const GradInfo& info);
