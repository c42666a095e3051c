// The colour stops as the ramp and the overlay read them.
#include "gradient/stops.h"

namespace {

RgbColor ColorValue(const PF_ParamDef* param)
{
    const PF_Pixel& p = param->u.cd.value;
    return {p.red / 255.0, p.green / 255.0, p.blue / 255.0};
}

RampStop StopOf(PF_ParamDef* const* params, PF_ParamIndex color, PF_ParamIndex opacity, double position)
{
    return {ColorValue(params[color]), params[opacity]->u.fs_d.value / 100.0, position};
}

}  // namespace

double StopPlace(double percent)
{
    const double place = percent / 100.0;
    // NaN fails the first comparison and so ends at 0; 150 percent gives 1 and -20 percent gives
    // 0.
    return place > 0.0 ? (place < 1.0 ? place : 1.0) : 0.0;
}

RampStops ReadRampStops(PF_ParamDef* const* params)
{
    RampStops stops{};
    stops.count = StopCountOf(params[PARAM_STOP_COUNT]->u.sd.value);
    stops.stop[0] = StopOf(params, PARAM_START_COLOR, PARAM_START_OPACITY, 0.0);
    // Stop k goes to index k - 1: with a count of 4, Stops 2 and 3 fill indices 1 and 2, and End
    // takes 3. Inner stops keep control order even when their positions are not ascending.
    for (int k = kFirstInnerStop; k < stops.count; ++k)
        stops.stop[k - 1] = StopOf(params, StopColorParam(k), StopOpacityParam(k),
                                   StopPlace(params[StopPositionParam(k)]->u.fs_d.value));
    // Relies on a count of at least 2, so that End does not overwrite Start.
    stops.stop[stops.count - 1] = StopOf(params, PARAM_END_COLOR, PARAM_END_OPACITY, 1.0);
    return stops;
}
