// A set-up effect instance with a user at its controls, and short ways to write parameter values.
#pragma once

#include <functional>

#include "common/params.h"
#include "host_fixture.h"
#include "param_setters.h"
#include "interaction/interaction.h"

// One value, as the user would enter it, in a definition of its own.
class ValueOf : public ParamSetters<ValueOf> {
public:
    void EditParam(int, const std::function<void(PF_ParamDef&)>& edit) { edit(def); }
    PF_ParamDef def{};
};

template <typename Set>
PF_ParamDef MakeValue(Set set)
{
    ValueOf value;
    set(value);
    return value.def;
}

inline PF_ParamDef PopupValue(A_long v) { return MakeValue([&](ValueOf& d) { d.SetPopup(0, v); }); }
inline PF_ParamDef CheckboxValue(bool on) { return MakeValue([&](ValueOf& d) { d.SetCheckbox(0, on); }); }
inline PF_ParamDef PointValue(double x, double y) { return MakeValue([&](ValueOf& d) { d.SetPoint(0, x, y); }); }
inline PF_ParamDef AngleValue(double degrees) { return MakeValue([&](ValueOf& d) { d.SetAngle(0, degrees); }); }
inline PF_ParamDef FloatValue(double v) { return MakeValue([&](ValueOf& d) { d.SetFloat(0, v); }); }
inline PF_ParamDef ColorValue(A_u_char alpha, A_u_char red, A_u_char green, A_u_char blue)
{
    return MakeValue([&](ValueOf& d) { d.SetColor(0, red, green, blue, alpha); });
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
