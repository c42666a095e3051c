// The walk with the render's choices taken at run time; each dispatches to the one instance of walk.h
// that the pixel workers use for that choice.
#include "gradient/walk.h"

double RepeatPosition(double t, int repeat)
{
    return WithShapeAndRepeat(GEOMETRY_LINEAR, repeat, [&]<int, int Repeat>() { return RepeatPositionOf<Repeat>(t); });
}

double SeamValue(double divisions, int repeat)
{
    if (repeat == REPEAT_MIRROR || repeat == REPEAT_CONSTANT)
        return RepeatPosition(divisions, repeat);
    return divisions - std::ceil(divisions) + 1.0;  // where the last, possibly partial, cycle ends
}

GradientJump NearestJump(double t, const GradInfo& info)
{
    return WithShapeAndRepeat(info.shape, info.repeat,
                              [&]<int Shape, int Repeat>() { return NearestJumpOf<Shape, Repeat>(t, info); });
}

GradientColor SmoothJump(const GradientColor& own, const ShapeSample& sample, const GradInfo& info)
{
    return WithShapeAndRepeat(info.shape, info.repeat, [&]<int Shape, int Repeat>() {
        return SmoothJumpOf<Shape, Repeat>(own, sample, info);
    });
}

GradientColor GradientColorAt(int x, int y, const GradInfo& info)
{
    return WithShapeAndRepeat(info.shape, info.repeat,
                              [&]<int Shape, int Repeat>() { return GradientColorOf<Shape, Repeat>(x, y, info); });
}
