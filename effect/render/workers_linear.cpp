// The workers of Linear renders.
#include "render/workers.h"

template ShapeWorkers WorkersOfShape<GEOMETRY_LINEAR>(const GradInfo& info);
