// Turning fuzz bytes into parameter values: sometimes in range, sometimes any bit pattern at all.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include <fuzzer/FuzzedDataProvider.h>

#include "common/numeric.h"
#include "common/params.h"
#include "hostapi.h"

namespace fuzz {

// Draws one of four sources by a number from 0 to 3. Only the first keeps to [lo, hi], so callers
// must cope with NaN, infinities and huge values. Once the bytes run out the number is 0 and the
// result is lo.
inline double AnyDouble(FuzzedDataProvider& in, double lo, double hi)
{
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
        return in.ConsumeFloatingPointInRange<double>(lo, hi);
    case 1: {
        // Every bit pattern: NaNs with payloads, denormals, infinities.
        const uint64_t bits = in.ConsumeIntegral<uint64_t>();
        double v;
        // Copying the bytes reinterprets the bits without breaking the aliasing rules, as a
        // pointer cast would.
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    case 2: {
        // Among these, 2147483648.0 is one above the largest signed 32-bit integer, -2147483649.0
        // one below the smallest, and 4294967296.0 is 2^32, so they probe conversions to 32 bits.
        // The last entry, 1/65536, is one step of a 16.16 value.
        static constexpr double kSpecial[] = {0.0,
                                              -0.0,
                                              std::numeric_limits<double>::quiet_NaN(),
                                              -std::numeric_limits<double>::quiet_NaN(),
                                              std::numeric_limits<double>::infinity(),
                                              -std::numeric_limits<double>::infinity(),
                                              DBL_MAX,
                                              -DBL_MAX,
                                              DBL_MIN,
                                              std::numeric_limits<double>::denorm_min(),
                                              1e-300,
                                              1e300,
                                              -1e300,
                                              1e-9,
                                              0.01,
                                              2147483648.0,
                                              -2147483649.0,
                                              4294967296.0,
                                              1.0 / 65536.0};
        return kSpecial[in.ConsumeIntegralInRange<size_t>(0, std::size(kSpecial) - 1)];
    }
    default:
        // Spans the finite doubles; NaN and infinity come only from the two cases above.
        return in.ConsumeFloatingPoint<double>();
    }
}

// A coin chooses between [lo, hi], both ends included, and the whole range of the type. With no
// bytes left the coin is false and the result is the smallest A_long, not lo.
inline A_long AnyLong(FuzzedDataProvider& in, A_long lo, A_long hi)
{
    if (in.ConsumeBool()) return in.ConsumeIntegralInRange<A_long>(lo, hi);
    return in.ConsumeIntegral<A_long>();
}

// A 16.16 value near [lo, hi] pixels or degrees, or any 32 bits.
inline PF_Fixed AnyFixed(FuzzedDataProvider& in, double lo, double hi)
{
    // Here true picks the raw bits, the reverse of AnyLong, so with no bytes left the result is lo
    // in 16.16: -100.0 becomes -6553600.
    if (in.ConsumeBool()) return in.ConsumeIntegral<PF_Fixed>();
    const double v = in.ConsumeFloatingPointInRange<double>(lo, hi);
    return RoundToFixed(v);
}

inline PF_Pixel AnyColor(FuzzedDataProvider& in)
{
    // Braces evaluate their items left to right, so the same bytes give the same colour on every
    // compiler; function arguments would have no such order.
    return PF_Pixel{in.ConsumeIntegral<A_u_char>(), in.ConsumeIntegral<A_u_char>(), in.ConsumeIntegral<A_u_char>(),
                    in.ConsumeIntegral<A_u_char>()};
}

// The parameter type the effect gives each index, for the engine target, which fills values with no host to ask.
inline PF_ParamType ParamTypeOf(int index)
{
    switch (index) {
    case PARAM_INPUT:
        return PF_Param_LAYER;
    case PARAM_GRADIENT_TOPIC:
    case PARAM_COLOR_TOPIC:
    case PARAM_RENDERING_TOPIC:
        return PF_Param_GROUP_START;
    case PARAM_GRADIENT_TOPIC_END:
    case PARAM_COLOR_TOPIC_END:
    case PARAM_RENDERING_TOPIC_END:
        return PF_Param_GROUP_END;
    case PARAM_GEOMETRY:
    case PARAM_COORD_MODE:
    case PARAM_DIRECTION:
    case PARAM_REPEAT:
    case PARAM_FALLOFF:
    case PARAM_INTERPOLATION:
    case PARAM_BLEND_MODE:
        return PF_Param_POPUP;
    case PARAM_CENTER:
    case PARAM_START:
    case PARAM_END:
        return PF_Param_POINT;
    case PARAM_ROTATION:
        return PF_Param_ANGLE;
    case PARAM_POINTS:
    case PARAM_DITHER_SEED:
        return PF_Param_SLIDER;
    case PARAM_START_COLOR:
    case PARAM_END_COLOR:
        return PF_Param_COLOR;
    case PARAM_SWAP:
        return PF_Param_BUTTON;
    case PARAM_DITHER:
    case PARAM_POINTS_LIVE:
        return PF_Param_CHECKBOX;
    case PARAM_STOPS_TOPIC:
        return PF_Param_GROUP_START;
    case PARAM_STOPS_TOPIC_END:
        return PF_Param_GROUP_END;
    case PARAM_STOP_COUNT:
        return PF_Param_SLIDER;
    default:
        // The stop colours are found by comparing the index with StopColorParam for each inner
        // stop. Any index that matches nothing, even one out of range, counts as a float slider.
        for (int k = kFirstInnerStop; k <= kLastInnerStop; ++k)
            if (index == StopColorParam(k)) return PF_Param_COLOR;
        return PF_Param_FLOAT_SLIDER;
    }
}

// Writes a value of the parameter's type into def.u: in range most of the time, any bits otherwise.
inline void FillValue(FuzzedDataProvider& in, int index, PF_ParamDef& def)
{
    // The type is read from def, not from the index, so def.param_type must be set before the
    // call. Only the value is written; flags and other fields stay as they were.
    switch (def.param_type) {
    case PF_Param_POPUP:
        // Popup choices count from 1, so 0 lies just below the first.
        def.u.pd.value = AnyLong(in, 0, 27);
        break;
    case PF_Param_POINT:
        def.u.td.x_value = AnyFixed(in, -100.0, 200.0);
        def.u.td.y_value = AnyFixed(in, -100.0, 200.0);
        break;
    case PF_Param_ANGLE:
        def.u.ad.value = AnyFixed(in, -1000.0, 1000.0);
        break;
    case PF_Param_SLIDER:
        def.u.sd.value = AnyLong(in, -2, index == PARAM_POINTS ? 70 : index == PARAM_STOP_COUNT ? 10 : 10000);
        break;
    case PF_Param_COLOR:
        def.u.cd.value = AnyColor(in);
        break;
    case PF_Param_CHECKBOX:
        def.u.bd.value = AnyLong(in, 0, 1);
        break;
    case PF_Param_FLOAT_SLIDER: {
        // The range runs from -hi to hi, so negative sizes and counts are drawn as well.
        const double hi = index == PARAM_SIZE ? 400.0 : index == PARAM_DIVISIONS ? 600.0 : index == PARAM_ASPECT ? 10000.0 : 120.0;
        def.u.fs_d.value = AnyDouble(in, -hi, hi);
        break;
    }
    // Groups, layers and buttons are left untouched and use up no fuzz bytes.
    default:
        break;
    }
}

}  // namespace fuzz
