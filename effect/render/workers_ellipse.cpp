// The workers of Ellipse renders.
#include "render/painters.h"

template ShapeWorkers WorkersOfShape<GEOMETRY_ELLIPSE>(const GradInfo& info);
