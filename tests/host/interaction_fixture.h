// A set-up effect instance with a user at its controls, and short ways to write parameter values.
#pragma once

#include <cmath>

#include "common/params.h"
#include "host_fixture.h"
#include "interaction/interaction.h"

inline PF_ParamDef PopupValue(A_long value)
{
    PF_ParamDef def{};
    def.u.pd.value = value;
    return def;
}

inline PF_ParamDef CheckboxValue(bool on)
{
    PF_ParamDef def{};
    def.u.bd.value = on ? 1 : 0;
    return def;
}

inline PF_ParamDef PointValue(double x, double y)
{
    PF_ParamDef def{};
    def.u.td.x_value = static_cast<PF_Fixed>(std::lround(x * 65536.0));
    def.u.td.y_value = static_cast<PF_Fixed>(std::lround(y * 65536.0));
    return def;
}

inline PF_ParamDef AngleValue(double degrees)
{
    PF_ParamDef def{};
    def.u.ad.value = static_cast<PF_Fixed>(std::lround(degrees * 65536.0));
    return def;
}

inline PF_ParamDef FloatValue(double value)
{
    PF_ParamDef def{};
    def.u.fs_d.value = value;
    return def;
}

inline PF_ParamDef ColorValue(A_u_char alpha, A_u_char red, A_u_char green, A_u_char blue)
{
    PF_ParamDef def{};
    def.u.cd.value = {alpha, red, green, blue};
    return def;
}

class InteractionTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        user = std::make_unique<pilo::Interaction>(*host);
    }

    // Sets a stored value directly, as a project would hold it, without telling the effect.
    void Store(int index, const PF_ParamDef& value)
    {
        PF_ParamDef def = host->params().at(index).def;
        def.u = value.u;
        host->params().SetValue(index, def);
    }
    void Key(int index, double seconds, const PF_ParamDef& value)
    {
        PF_ParamDef def = host->params().at(index).def;
        def.u = value.u;
        host->params().SetKeyframe(index, seconds, def);
    }
    PF_ParamDef Value(int index) const { return host->params().ValueAt(index, host->time_seconds()); }
    PF_FixedPoint PointAt(int index) const
    {
        const PF_ParamDef v = Value(index);
        return {v.u.td.x_value, v.u.td.y_value};
    }

    std::unique_ptr<pilo::Interaction> user;
};

constexpr PF_Fixed Fix(double v)
{
    return static_cast<PF_Fixed>(v * 65536.0);
}
