/*
 * Turns the run-time shape, repeat and blend values into template arguments anew on each call,
 * then runs the inline pixel code on plain doubles, with ComputeOutput chaining gradient colour
 * and compositing for one pixel.
 */
#include "gradient/dispatch_for_tests.h"

ShapeSample ShapeSampleAt(int x, int y, const GradInfo& info)
{
    return WithShape(info.shape, [&]<int Shape>() { return ShapeFieldOf<Shape>(x, y, info); });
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

double ApplyBlend(double c, double e, int op, double k)
{
    // Any op without its own case, Hue and Dither included, blends as Normal: c 0.2, e 0.6, k 0.5
    // gives 0.4.
    return WithSeparableOp(op, [&]<int Op>() { return BlendChannel<Op>(c, e, k); });
}

ComputedPixel CompositeOver(double src_red, double src_green, double src_blue, double src_alpha,
                            const GradientColor& g, int x, int y, const GradInfo& info)
{
    // Op matters only to the separable group; the others read blend_kind or blend_op from info.
    // Only dithering uses x and y.
    return WithComposite(info, [&]<int Group, int Op>() {
        return CompositeOf<Group, Op>(src_red, src_green, src_blue, src_alpha, g, x, y, info);
    });
}

ComputedPixel ComputeOutput(double src_red, double src_green, double src_blue, double src_alpha, int x, int y,
                            const GradInfo* info)
{
    // info must not be null. The colour's alpha, times blend_opacity, becomes the coverage below.
    const GradientColor g = GradientColorAt(x, y, *info);
    return CompositeOver(src_red, src_green, src_blue, src_alpha, g, x, y, *info);
}
