// The controls of an effect instance in the reference host, set as a project holds them (stored values,
// the effect not told).
#pragma once

#include "core/host.h"
#include "param_setters.h"

class HostControls : public ParamSetters<HostControls> {
public:
    explicit HostControls(pilo::Host& host) : host_(host) {}

    void EditParam(int index, const std::function<void(PF_ParamDef&)>& edit)
    {
        PF_ParamDef value = host_.params().at(index).def;
        edit(value);
        host_.params().SetValue(index, value);
    }

private:
    pilo::Host& host_;
};
