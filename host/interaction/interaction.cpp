/*
 * Turns a user's edit or button press into parameter-store writes and commands to the effect. Edit
 * stores the new value before NotifyChange takes its snapshot, while Press stores nothing itself.
 * Values the effect marks as changed go back through StoreValue, and UpdateUI comes last, when the
 * global flags or the effect's answer call for it. The steps share one EditOutcome, whose err
 * keeps the first failure even if a later command succeeds.
 */
#include "interaction/interaction.h"

#include <cstring>
#include <stdexcept>

#include "base/controls.h"

namespace pilo {

ParamEntry& Interaction::UserControl(int index)
{
    // Index 0 is the input layer, so with five entries only 1 to 4 pass.
    if (index <= 0 || index >= host_.params().size()) throw std::out_of_range("no control " + std::to_string(index));
    return host_.params().at(index);
}

EditOutcome Interaction::Edit(int index, const PF_ParamDef& value)
{
    ParamEntry& entry = UserControl(index);
    if (!IsUserControl(entry.def.param_type))
        throw std::invalid_argument("\"" + entry.name + "\" has no value to edit");
    // Only the union comes from the caller; type, flags and the rest stay as the effect defined
    // them, whatever `value` holds there.
    PF_ParamDef typed = entry.def;
    typed.u = value.u;
    StoreValue(index, typed);

    EditOutcome outcome;
    if (entry.def.flags & PF_ParamFlag_SUPERVISE) NotifyChange(index, outcome);
    // A value changed, and the effect asked to hear of every change (or asked for a refresh itself).
    if ((host_.global_out_flags() & PF_OutFlag_SEND_UPDATE_PARAMS_UI) || (outcome.out_flags & PF_OutFlag_REFRESH_UI))
        UpdateUI(outcome);
    return outcome;
}

EditOutcome Interaction::Press(int index)
{
    ParamEntry& entry = UserControl(index);
    if (entry.def.param_type != PF_Param_BUTTON) throw std::invalid_argument("\"" + entry.name + "\" is not a button");
    EditOutcome outcome;
    // Only a supervised button reports its presses.
    if (!(entry.def.flags & PF_ParamFlag_SUPERVISE)) return outcome;
    NotifyChange(index, outcome);
    // A press changes no value by itself, so unlike Edit the global flag counts only if the effect
    // changed something.
    const bool values_changed =
        !outcome.changed.empty() && (host_.global_out_flags() & PF_OutFlag_SEND_UPDATE_PARAMS_UI);
    if (values_changed || (outcome.out_flags & PF_OutFlag_REFRESH_UI)) UpdateUI(outcome);
    return outcome;
}

PF_Err Interaction::Refresh()
{
    EditOutcome outcome;
    UpdateUI(outcome);
    return outcome.err;
}

void Interaction::NotifyChange(int index, EditOutcome& outcome)
{
    PF_InData in = host_.MakeInData();
    ParamSnapshot snap = host_.Snapshot(host_.time_seconds());
    // During this command the union carries change flags, not disk IDs.
    for (PF_ParamDef& def : snap.values) def.uu.change_flags = PF_ChangeFlag_NONE;
    PF_UserChangedParamExtra extra{};
    extra.param_index = index;
    PF_OutData out{};
    const PF_Err err = host_.Call(PF_Cmd_USER_CHANGED_PARAM, in, out, snap.data(), nullptr, &extra);
    if (outcome.err == PF_Err_NONE) outcome.err = err;
    // A failed command leaves the store, out_flags and message untouched, even if the effect had
    // marked values as changed.
    if (err != PF_Err_NONE) return;
    outcome.out_flags = out.out_flags;
    for (int i = 1; i < static_cast<int>(snap.values.size()); ++i) {
        if (!(snap.values[static_cast<size_t>(i)].uu.change_flags & PF_ChangeFlag_CHANGED_VALUE)) continue;
        StoreValue(i, snap.values[static_cast<size_t>(i)]);
        outcome.changed.push_back(i);
    }
    // The length is bounded by the buffer, so a message that fills it without a terminator is not
    // read past its end.
    if (out.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE)
        outcome.message = std::string(out.return_msg, strnlen(out.return_msg, sizeof out.return_msg));
}

void Interaction::UpdateUI(EditOutcome& outcome)
{
    PF_OutData out{};
    const PF_Err err = host_.Send(PF_Cmd_UPDATE_PARAMS_UI, out);
    if (outcome.err == PF_Err_NONE) outcome.err = err;
}

void Interaction::StoreValue(int index, const PF_ParamDef& value)
{
    ParamStore& params = host_.params();
    // Keyframes win over the static value, so on an animated parameter a static write would not
    // show.
    if (params.KeyframeCount(index) > 0)
        params.SetKeyframe(index, host_.time_seconds(), value);
    else
        params.SetValue(index, value);
}

ControlState Interaction::Control(int index) const
{
    const ParamStore& params = host_.params();
    const ParamEntry& entry = params.at(index);
    ControlState state;
    state.index = index;
    state.name = entry.name;
    state.value = params.ValueAt(index, host_.time_seconds());
    state.enabled = !(entry.def.ui_flags & PF_PUI_DISABLED);
    state.hidden = entry.hidden;
    return state;
}

std::vector<ControlState> Interaction::Controls() const
{
    std::vector<ControlState> controls;
    // Starts after the input layer and keeps entries without a value too, so element 0 describes
    // parameter 1.
    for (int i = 1; i < host_.params().size(); ++i) controls.push_back(Control(i));
    return controls;
}

}  // namespace pilo
