// --set, --key, --edit, --press and --show-controls: the effect's controls as a user changes and sees them.
#include <cstdio>
#include <iostream>

#include "cli.h"
#include "cli_values.h"
#include "interaction/interaction.h"
#include "params/param_text.h"

namespace pilo::cli {

namespace {

// Topics are containers, not controls.
bool IsControl(const ParamEntry& entry)
{
    return entry.def.param_type != PF_Param_GROUP_START && entry.def.param_type != PF_Param_GROUP_END;
}

// Hidden wins over greyed: a control that is both reports "hidden".
const char* StateText(const ControlState& control)
{
    if (control.hidden) return "hidden";
    return control.enabled ? "shown" : "greyed";
}

// Parsing only collects the option texts; nothing touches the host until Run, which applies them
// in command-line order, then refreshes the controls, warns about settings that may not show, and
// prints the listing if asked. --set and --key write straight to the parameter store, whereas
// --edit and --press go through Interaction so that the effect can respond.
class ControlsFeature : public Feature {
public:
    void AddOptions(CLI::App& app) override
    {
        // Kept because Run reads the parse order from it, so the app must outlive this feature's
        // Run.
        app_ = &app;
        set_option_ = app.add_option("--set", sets_,
                                     "Set a control: 'NAME=VALUE'. Popups by choice or number, points 'x,y' in "
                                     "layer pixels or 'x%,y%' of the layer, angles in degrees, colours "
                                     "'#RRGGBB', checkboxes on|off, numbers within the control's valid range");
        key_option_ = app.add_option("--key", keys_,
                                     "Add a keyframe: 'NAME@SECONDS=VALUE'. Once a control has keyframes they decide "
                                     "its value (a --set given before is replaced, as turning on a stopwatch does)");
        edit_option_ = app.add_option("--edit", edits_,
                                      "Change a control as a user would: 'NAME=VALUE'; the effect may adjust "
                                      "other controls in response");
        press_option_ = app.add_option("--press", presses_, "Press a button as a user would, e.g. 'Swap Colors'");
        app.add_flag("--show-controls", show_,
                     "Print each control with its value and whether it is shown, hidden or greyed, and exit");
    }

    void Run(Session& session) override
    {
        Host& host = *session.host;
        Interaction user(host);
        // One position per option, since each option's texts are stored in a list of their own.
        size_t next_set = 0, next_key = 0, next_edit = 0, next_press = 0;
        std::vector<std::pair<int, std::string>> set_controls;
        // --set, --key, --edit and --press in the order given.
        for (const CLI::Option* option : app_->parse_order()) {
            // The parse order names options but not their texts, so each match takes the next
            // unused one. For --set A=1 --key B@0=2 --set C=3 it yields sets_[0], keys_[0], then
            // sets_[1].
            if (option == set_option_ && next_set < sets_.size()) {
                const std::string& text = sets_[next_set++];
                // The original text is kept with the index so that a later warning can quote it.
                set_controls.emplace_back(Set(host, text), text);
            }
            if (option == key_option_ && next_key < keys_.size()) Key(host, keys_[next_key++]);
            if (option == edit_option_ && next_edit < edits_.size()) Edit(host, user, edits_[next_edit++]);
            if (option == press_option_ && next_press < presses_.size()) Press(host, user, presses_[next_press++]);
        }
        // The host brings the controls up to date whenever it shows them.
        if (show_ || !set_controls.empty()) {
            // Has to come before the warnings and the listing, as both read the state of the
            // controls from `user`.
            if (const PF_Err err = user.Refresh(); err != PF_Err_NONE)
                throw std::runtime_error("the effect could not update its controls (error " + std::to_string(err) + ")");
        }
        // Judged after all options are applied, because a later one may show or hide a control set
        // earlier. This only warns; the value stays set.
        for (const auto& [index, text] : set_controls) {
            const ControlState control = user.Control(index);
            if (control.hidden || !control.enabled)
                std::cerr << "pilo-render: warning: --set '" << text << "': '" << control.name << "' is "
                          << StateText(control) << " with these settings, so its value may not show\n";
        }
        if (!show_) return;
        Show(host, user, session.json);
        // Keeps later features from doing anything after the listing.
        session.done = true;
    }

private:
    static int Set(Host& host, const std::string& text)
    {
        const auto [name, value] = SplitAssignment(text, "--set");
        const int index = FindParam(host, name);
        // Depends on order: --set A=1 followed by --key A@0=2 passes, since A has no keyframes
        // yet, but the reverse is refused.
        RefuseIfKeyed(host, index, "--set", text);
        host.params().SetValue(index, ParseControlValue(host, index, value, text));
        return index;
    }

    // Keyframes decide a keyed control's value at every time, so a plain value given after them would be
    // lost; the user says which keyframe they mean instead.
    static void RefuseIfKeyed(const Host& host, int index, const std::string& option, const std::string& text)
    {
        if (host.params().KeyframeCount(index) == 0) return;
        const std::string& name = host.params().at(index).name;
        throw UsageError(option + " '" + text + "': '" + name + "' has keyframes (--key), which decide its value " +
                         "at every time; give this value as a keyframe: --key '" + name + "@SECONDS=VALUE'");
    }

    static void Key(Host& host, const std::string& text)
    {
        const auto [target, value] = SplitAssignment(text, "--key");
        const auto at = target.rfind('@');
        if (at == std::string::npos || at == 0)
            throw UsageError("--key expects 'NAME@SECONDS=VALUE', got '" + text + "'");
        const std::string name = target.substr(0, at);
        double seconds = 0;
        if (!ParseFiniteNumber(target.substr(at + 1), seconds))
            throw UsageError("--key '" + text + "': '" + target.substr(at + 1) + "' is not a time in seconds");
        // Done before the keyframe is stored, so a time the host cannot represent never reaches
        // the parameters.
        CheckTime(host, seconds, "--key '" + text + "'");
        const int index = FindParam(host, name);
        // Some controls are declared as fixed over time; they can still be given a value with
        // --set.
        if (host.params().at(index).def.flags & PF_ParamFlag_CANNOT_TIME_VARY)
            throw UsageError("'" + name + "' cannot vary over time and takes no keyframes");
        host.params().SetKeyframe(index, seconds, ParseControlValue(host, index, value, text));
    }

    void Edit(Host& host, Interaction& user, const std::string& text)
    {
        const auto [name, value] = SplitAssignment(text, "--edit");
        const int index = FindParam(host, name);
        RefuseIfKeyed(host, index, "--edit", text);
        // The value is parsed before the call is made, so a bad one raises a UsageError without
        // the effect being asked.
        Report("changing '" + name + "'", user.Edit(index, ParseControlValue(host, index, value, text)));
    }

    void Press(Host& host, Interaction& user, const std::string& name)
    {
        const int index = FindParam(host, name);
        // The whole argument is the name, with no '=' to split. The type is checked first so that
        // only buttons are ever pressed.
        if (host.params().at(index).def.param_type != PF_Param_BUTTON)
            throw UsageError("'" + name + "' is not a button");
        Report("pressing '" + name + "'", user.Press(index));
    }

    static void Report(const std::string& action, const EditOutcome& outcome)
    {
        // The effect's message is printed before the error is thrown, so the user sees it even
        // when the action failed.
        if (outcome.message) std::cerr << "pilo-render: warning: " << *outcome.message << "\n";
        if (outcome.err != PF_Err_NONE)
            throw std::runtime_error("the effect failed " + action + " (error " + std::to_string(outcome.err) + ")");
    }

    static void Show(const Host& host, const Interaction& user, bool as_json)
    {
        const ParamStore& params = host.params();
        if (as_json) {
            nlohmann::ordered_json json = nlohmann::ordered_json::array();
            for (const ControlState& control : user.Controls()) {
                const ParamEntry& entry = params.at(control.index);
                // Topic markers are skipped but the rest keep their own index, so the printed
                // numbers can have gaps.
                if (!IsControl(entry)) continue;
                json.push_back({{"index", control.index},
                                {"name", control.name},
                                {"value", ParamValueJson(entry, control.value)},
                                {"enabled", control.enabled},
                                {"hidden", control.hidden}});
            }
            std::cout << JsonText(json) << "\n";
            return;
        }
        // The widths are minimums: a longer name or value is printed whole and pushes the later
        // columns right.
        std::printf("%-5s %-20s %-18s %s\n", "index", "name", "value", "state");
        for (const ControlState& control : user.Controls()) {
            const ParamEntry& entry = params.at(control.index);
            if (!IsControl(entry)) continue;
            std::printf("%-5d %-20s %-18s %s\n", control.index, control.name.c_str(),
                        FormatParamValue(entry, control.value).c_str(), StateText(control));
        }
    }

    // CLI11 owns the options; these pointers are null until AddOptions and serve to recognise
    // entries in the parse order.
    CLI::App* app_ = nullptr;
    CLI::Option* set_option_ = nullptr;
    CLI::Option* key_option_ = nullptr;
    CLI::Option* edit_option_ = nullptr;
    CLI::Option* press_option_ = nullptr;
    // Bound by reference in AddOptions and filled during parsing, so this object must stay alive
    // and in place until then.
    std::vector<std::string> sets_, keys_, edits_, presses_;
    bool show_ = false;
};

}  // namespace

std::unique_ptr<Feature> MakeControlsFeature()
{
    return std::make_unique<ControlsFeature>();
}

}  // namespace pilo::cli
