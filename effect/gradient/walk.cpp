// The repeat mode taken at run time, for the values a render fixes once; it dispatches to the one instance of
// walk.h that the pixel workers use for that mode.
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
