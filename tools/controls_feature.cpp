// --edit, --press and --show-controls: the effect's controls as a user changes and sees them.
#include <cstdio>
#include <iostream>

#include "cli.h"
#include "interaction/interaction.h"
#include "params/param_text.h"

namespace pilo::cli {

namespace {

// Topics are containers, not controls.
bool IsControl(const ParamEntry& entry)
{
    return entry.def.param_type != PF_Param_GROUP_START && entry.def.param_type != PF_Param_GROUP_END;
}

const char* StateText(const ControlState& control)
{
    if (control.hidden) return "hidden";
    return control.enabled ? "shown" : "greyed";
}

class ControlsFeature : public Feature {
public:
    void AddOptions(CLI::App& app) override
    {
        app_ = &app;
        edit_option_ = app.add_option("--edit", edits_,
                                      "Change a parameter as a user would: 'NAME=VALUE', applied in order after "
                                      "--set and --key; the effect may adjust other controls in response");
        press_option_ = app.add_option("--press", presses_, "Press a button as a user would, e.g. 'Swap Colors'");
        app.add_flag("--show-controls", show_,
                     "Print each control with its value and whether it is shown, hidden or greyed, and exit");
    }

    void Run(Session& session) override
    {
        Interaction user(*session.host);
        size_t next_edit = 0, next_press = 0;
        // Edits and presses in the order given.
        for (const CLI::Option* option : app_->parse_order()) {
            if (option == edit_option_ && next_edit < edits_.size()) Edit(*session.host, user, edits_[next_edit++]);
            if (option == press_option_ && next_press < presses_.size())
                Press(*session.host, user, presses_[next_press++]);
        }
        if (!show_) return;
        // The host brings the controls up to date whenever it shows them.
        if (const PF_Err err = user.Refresh(); err != PF_Err_NONE)
            throw std::runtime_error("the effect could not update its controls (error " + std::to_string(err) + ")");
        Show(*session.host, user, session.json);
        session.done = true;
    }

private:
    void Edit(Host& host, Interaction& user, const std::string& text)
    {
        const auto [name, value] = SplitAssignment(text, "--edit");
        const int index = FindParam(host, name);
        PF_ParamDef parsed;
        try {
            parsed = ParseParamValue(host.params().at(index), value);
        } catch (const std::invalid_argument& e) {
            throw UsageError(e.what());
        }
        Report("changing '" + name + "'", user.Edit(index, parsed));
    }

    void Press(Host& host, Interaction& user, const std::string& name)
    {
        const int index = FindParam(host, name);
        if (host.params().at(index).def.param_type != PF_Param_BUTTON)
            throw UsageError("'" + name + "' is not a button");
        Report("pressing '" + name + "'", user.Press(index));
    }

    static void Report(const std::string& action, const EditOutcome& outcome)
    {
        if (outcome.message) std::cerr << "pilo-render: warning: " << *outcome.message << "\n";
        if (outcome.err != PF_Err_NONE)
            throw std::runtime_error("the effect failed " + action + " (error " + std::to_string(outcome.err) + ")");
    }

    static void Show(const Host& host, const Interaction& user, bool as_json)
    {
        const ParamStore& params = host.params();
        if (as_json) {
            JsonWriter json;
            json.BeginArray();
            for (const ControlState& control : user.Controls()) {
                const ParamEntry& entry = params.at(control.index);
                if (!IsControl(entry)) continue;
                json.BeginObject();
                json.Key("index").Integer(control.index);
                json.Key("name").String(control.name);
                json.Key("value");
                WriteParamValueJson(json, entry, control.value);
                json.Key("enabled").Bool(control.enabled);
                json.Key("hidden").Bool(control.hidden);
                json.EndObject();
            }
            json.EndArray();
            std::cout << json.str() << "\n";
            return;
        }
        std::printf("%-5s %-20s %-18s %s\n", "index", "name", "value", "state");
        for (const ControlState& control : user.Controls()) {
            const ParamEntry& entry = params.at(control.index);
            if (!IsControl(entry)) continue;
            std::printf("%-5d %-20s %-18s %s\n", control.index, control.name.c_str(),
                        FormatParamValue(entry, control.value).c_str(), StateText(control));
        }
    }

    CLI::App* app_ = nullptr;
    CLI::Option* edit_option_ = nullptr;
    CLI::Option* press_option_ = nullptr;
    std::vector<std::string> edits_, presses_;
    bool show_ = false;
};

}  // namespace

std::unique_ptr<Feature> MakeControlsFeature()
{
    return std::make_unique<ControlsFeature>();
}

}  // namespace pilo::cli
