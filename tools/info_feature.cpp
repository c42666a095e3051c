// --about and --list-params: what the module tells the host about itself.
#include <iostream>

#include "cli.h"
#include "params/param_text.h"

namespace pilo::cli {

namespace {

// Joins the names of the set bits, such as "SUPERVISE|COLLAPSE_TWIRLY". Bits other than the three
// below are not shown, so "-" means none of these three, not that the value is zero; the JSON
// listing gives the raw number.
std::string FlagsText(PF_ParamFlags flags)
{
    std::string out;
    auto add = [&](PF_ParamFlags bit, const char* name) {
        if (!(flags & bit)) return;
        if (!out.empty()) out += "|";
        out += name;
    };
    add(PF_ParamFlag_SUPERVISE, "SUPERVISE");
    add(PF_ParamFlag_CANNOT_TIME_VARY, "CANNOT_TIME_VARY");
    add(PF_ParamFlag_COLLAPSE_TWIRLY, "COLLAPSE_TWIRLY");
    return out.empty() ? "-" : out;
}

std::string RangeText(const PF_ParamDef& def)
{
    // Four %g numbers of at most 13 characters, the precision and the fixed words come to about
    // 100 characters, so the longest line fits.
    char buffer[160];
    switch (def.param_type) {
    case PF_Param_FLOAT_SLIDER:
        std::snprintf(buffer, sizeof buffer, "valid %g..%g slider %g..%g precision %d%s", def.u.fs_d.valid_min,
                      def.u.fs_d.valid_max, def.u.fs_d.slider_min, def.u.fs_d.slider_max, def.u.fs_d.precision,
                      (def.u.fs_d.display_flags & PF_ValueDisplayFlag_PERCENT) ? " percent" : "");
        return buffer;
    case PF_Param_SLIDER:
        std::snprintf(buffer, sizeof buffer, "valid %d..%d slider %d..%d", def.u.sd.valid_min, def.u.sd.valid_max,
                      def.u.sd.slider_min, def.u.sd.slider_max);
        return buffer;
    default:
        return "";
    }
}

// The default as the user would see it; points are percentages of the layer size.
std::string DefaultText(const ParamEntry& entry)
{
    const PF_ParamDef& def = entry.def;
    // A point's default is a pair of 16.16 fixed-point percentages, not a position in pixels:
    // 3276800 in both fields prints "50%,50%". It is therefore formatted here instead of by
    // FormatParamValue.
    if (def.param_type == PF_Param_POINT) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%g%%,%g%%", FixedToDouble(def.u.td.x_dephault),
                      FixedToDouble(def.u.td.y_dephault));
        return buffer;
    }
    const std::string text = FormatParamValue(entry, WithDefaultValue(def));
    // Shows both the 1-based number and the choice's text, such as "2 (Soft)".
    if (def.param_type == PF_Param_POPUP) return std::to_string(def.u.pd.dephault) + " (" + text + ")";
    return text;
}

// What the numbers of a default mean: "percent" (of the layer for points), "degrees", "choice" (a popup's
// 1-based number), "#RRGGBB", "boolean", "number"; null for what has no value.
const char* DefaultUnit(const PF_ParamDef& def)
{
    switch (def.param_type) {
    case PF_Param_POINT: return "percent";
    case PF_Param_ANGLE: return "degrees";
    case PF_Param_POPUP: return "choice";
    case PF_Param_COLOR: return "#RRGGBB";
    case PF_Param_CHECKBOX: return "boolean";
    case PF_Param_SLIDER: return "number";
    // The same slider type covers both cases; only its display flag tells a percentage from a
    // plain number.
    case PF_Param_FLOAT_SLIDER: return (def.u.fs_d.display_flags & PF_ValueDisplayFlag_PERCENT) ? "percent" : "number";
    default: return nullptr;
    }
}

// The machine-readable twin of DefaultText: bare numbers, with the meaning left to DefaultUnit. A
// change to how one type is handled usually belongs in all three functions.
nlohmann::ordered_json DefaultJson(const ParamEntry& entry)
{
    const PF_ParamDef& def = entry.def;
    if (def.param_type == PF_Param_POINT)
        return {FixedToDouble(def.u.td.x_dephault), FixedToDouble(def.u.td.y_dephault)};
    if (def.param_type == PF_Param_POPUP) return def.u.pd.dephault;
    return ParamValueJson(entry, WithDefaultValue(def));
}

// Answers the two informational options. AddOptions ties them to the members below, parsing sets
// these, and Run then acts on them. With both given, the About text comes first and the list after
// it.
class InfoFeature : public Feature {
public:
    void AddOptions(CLI::App& app) override
    {
        // CLI11 keeps a reference to the member, so this object must stay alive and in place until
        // parsing is over.
        app.add_flag("--about", about_, "Print the effect's About text and exit");
        app.add_flag("--list-params", list_, "List the effect's parameters as the host recorded them and exit");
    }

    void Run(Session& session) override
    {
        if (about_) {
            // Zeroed, so an effect that leaves the message alone prints an empty line instead of
            // stray memory.
            PF_OutData out{};
            const PF_Err err = session.host->Send(PF_Cmd_ABOUT, out);
            if (err != PF_Err_NONE) throw std::runtime_error("the effect refused About (error " + std::to_string(err) + ")");
            std::string text = out.return_msg;
            // Effects may separate lines with a carriage return, which on a terminal would make
            // each line overwrite the last. A "\r\n" pair turns into two line breaks.
            for (char& c : text)
                if (c == '\r') c = '\n';
            std::cout << text << "\n";
            session.done = true;
        }
        if (list_) {
            List(*session.host, session.json);
            session.done = true;
        }
    }

private:
    void List(const Host& host, bool json_) const
    {
        const ParamStore& params = host.params();
        if (json_) {
            // The array is built in full and printed once at the end, so an exception on the way
            // leaves no half-written JSON on the output.
            nlohmann::ordered_json json = nlohmann::ordered_json::array();
            for (int i = 0; i < params.size(); ++i) {
                const ParamEntry& entry = params.at(i);
                const PF_ParamDef& def = entry.def;
                nlohmann::ordered_json item;
                item["index"] = i;
                // Entry 0 gets null, where the table prints "-"; the others give the id from their
                // definition.
                item["id"] = i == 0 ? nlohmann::ordered_json() : nlohmann::ordered_json(def.uu.id);
                item["type"] = ParamTypeName(def.param_type);
                item["name"] = entry.name;
                item["default"] = DefaultJson(entry);
                const char* unit = DefaultUnit(def);
                // A type without a unit gets an explicit null, so the key is present in every
                // item.
                item["unit"] = unit ? nlohmann::ordered_json(unit) : nlohmann::ordered_json();
                item["flags"] = def.flags;
                item["ui_flags"] = def.ui_flags;
                if (def.param_type == PF_Param_POPUP) item["choices"] = entry.choices;
                if (def.param_type == PF_Param_FLOAT_SLIDER) {
                    item["valid"] = {def.u.fs_d.valid_min, def.u.fs_d.valid_max};
                    item["slider"] = {def.u.fs_d.slider_min, def.u.fs_d.slider_max};
                    item["precision"] = def.u.fs_d.precision;
                    item["percent"] = (def.u.fs_d.display_flags & PF_ValueDisplayFlag_PERCENT) != 0;
                }
                if (def.param_type == PF_Param_SLIDER) {
                    item["valid"] = {def.u.sd.valid_min, def.u.sd.valid_max};
                    item["slider"] = {def.u.sd.slider_min, def.u.sd.slider_max};
                }
                // Checkboxes and buttons always carry the key, even with an empty label; other
                // types only when there is a text.
                if (!entry.label.empty() || def.param_type == PF_Param_CHECKBOX || def.param_type == PF_Param_BUTTON)
                    item["label"] = entry.label;
                json.push_back(std::move(item));
            }
            std::cout << JsonText(json) << "\n";
            return;
        }
        // The widths must match those of the row format below, or the columns drift apart. They
        // are minimums: a longer name pushes the rest to the right and is not cut.
        std::printf("%-5s %-4s %-13s %-20s %-22s %s\n", "index", "id", "type", "name", "default", "details");
        for (int i = 0; i < params.size(); ++i) {
            const ParamEntry& entry = params.at(i);
            std::string details = RangeText(entry.def);
            // RangeText returns nothing for a popup, so no range is lost by replacing it with the
            // choices, joined as "A|B|C".
            if (entry.def.param_type == PF_Param_POPUP) {
                std::string choices;
                for (const auto& c : entry.choices) choices += (choices.empty() ? "" : "|") + c;
                details = "choices " + choices;
            }
            // The flags are always added, so the last column is never blank; two spaces set them
            // off from a range or a list of choices.
            details += (details.empty() ? "" : "  ") + std::string("flags ") + FlagsText(entry.def.flags);
            if (entry.def.ui_flags & PF_PUI_DISABLED) details += "  disabled";
            // The c_str() pointers come from temporary strings, which live until the end of this
            // statement. Storing such a pointer in a variable first would leave it dangling.
            std::printf("%-5d %-4s %-13s %-20s %-22s %s\n", i, i == 0 ? "-" : std::to_string(entry.def.uu.id).c_str(),
                        ParamTypeName(entry.def.param_type).c_str(), entry.name.empty() ? "(group end)" : entry.name.c_str(),
                        DefaultText(entry).c_str(), details.c_str());
        }
    }

    bool about_ = false;
    bool list_ = false;
};

}  // namespace

// The only way to get the class, which is local to this unit; the caller owns the result and uses
// it through Feature.
std::unique_ptr<Feature> MakeInfoFeature()
{
    return std::make_unique<InfoFeature>();
}

}  // namespace pilo::cli
