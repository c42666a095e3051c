// The workers of Ellipse renders.
#include "render/workers.h"

template ShapeWorkers WorkersOfShape<GEOMETRY_ELLIPSE>(const GradInfo& info);
