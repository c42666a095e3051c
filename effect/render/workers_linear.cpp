// The workers of Linear renders.
#include "render/painters.h"

template ShapeWorkers WorkersOfShape<GEOMETRY_LINEAR>(const GradInfo& info);
