// The workers of Rectangle renders.
#include "render/workers.h"

template ShapeWorkers WorkersOfShape<GEOMETRY_RECTANGLE>(const GradInfo& info);
