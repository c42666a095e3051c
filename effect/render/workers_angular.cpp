// The workers of Angular renders.
#include "render/workers.h"

template ShapeWorkers WorkersOfShape<GEOMETRY_ANGULAR>(const GradInfo& info);
