// A user's edits of the effect's controls, carried out as the host does: store the value, let a supervising
// effect react (PF_Cmd_USER_CHANGED_PARAM), store back what it changed, and refresh the controls
// (PF_Cmd_UPDATE_PARAMS_UI).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/host.h"

namespace pilo {

struct EditOutcome {
    PF_Err err = PF_Err_NONE;          // the first error of the commands sent
    PF_OutFlags out_flags = 0;         // as the effect answered the change
    std::optional<std::string> message;  // the effect's message, when it asked the host to show it
    std::vector<int> changed;          // parameters whose values the effect changed
};

// One control as the user sees it at the current time.
struct ControlState {
    int index = 0;
    std::string name;
    PF_ParamDef value{};
    bool enabled = true;  // not greyed
    bool hidden = false;  // hidden from the effect's controls and the timeline
};

class Interaction {
public:
    explicit Interaction(Host& host) : host_(host) {}

    // The user sets a control to `value` (its `u` member) at the current time.
    EditOutcome Edit(int index, const PF_ParamDef& value);
    // The user presses a button.
    EditOutcome Press(int index);
    // Brings the controls' state up to date, as when the effect's controls are first shown.
    PF_Err Refresh();

    std::vector<ControlState> Controls() const;
    ControlState Control(int index) const;

private:
    void NotifyChange(int index, EditOutcome& outcome);
    void UpdateUI(EditOutcome& outcome);
    // A value the user or the effect sets: a keyframe at the current time if the parameter is animated.
    void StoreValue(int index, const PF_ParamDef& value);
    ParamEntry& UserControl(int index);

    Host& host_;
};

}  // namespace pilo
