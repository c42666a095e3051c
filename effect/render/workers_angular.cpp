// The workers of Angular renders.
#include "render/painters.h"

template ShapeWorkers WorkersOfShape<GEOMETRY_ANGULAR>(const GradInfo& info);
