// The shape field with the render's shape taken at run time; it dispatches to the one instance of
// shape_field.h that the pixel workers use for that shape.
#include "gradient/shape_field.h"

ShapeSample ShapeFieldAt(int x, int y, const GradInfo& info)
{
    return WithShape(info.shape, [&]<int Shape>() { return ShapeFieldOf<Shape>(x, y, info); });
}
