// The host's copy of the effect's parameters: definitions as added, values with optional keyframes.
#pragma once

#include <string>
#include <vector>

#include "hostapi.h"

namespace pilo {

struct ParamEntry {
    PF_ParamDef def;             // as the effect added it; def.u holds the static value
    std::string name;            // copied from the definition
    std::vector<std::string> choices;  // popup entries, "(-" separators included
    std::string label;           // checkbox or button label
    std::vector<std::pair<double, PF_ParamDef>> keys;  // (seconds, value), sorted by time
    bool hidden = false;         // the stream's hidden flag, as set through the dynamic stream suite
};

class ParamStore {
public:
    // Index 0 is the input layer, which the host supplies before the effect adds its controls.
    ParamStore();

    PF_ParamIndex Add(const PF_ParamDef& def);
    int size() const { return static_cast<int>(entries_.size()); }
    const ParamEntry& at(int index) const { return entries_.at(static_cast<size_t>(index)); }
    ParamEntry& at(int index) { return entries_.at(static_cast<size_t>(index)); }
    // Index of the control with this display name, or -1.
    int Find(const std::string& name) const;

    // The value at a time: linear between keys for floats, points, angles and colours; held otherwise.
    PF_ParamDef ValueAt(int index, double seconds) const;
    // Sets the static value (and drops nothing: keyframes, if any, still win).
    void SetValue(int index, const PF_ParamDef& value);
    void SetKeyframe(int index, double seconds, const PF_ParamDef& value);
    int KeyframeCount(int index) const { return static_cast<int>(at(index).keys.size()); }
    void Clear();

private:
    std::vector<ParamEntry> entries_;
};

// The controls a user sets, in the effect's order: every parameter with a value (IsUserControl) but the
// bookkeeping flag at `skip_index`.
std::vector<int> UserControls(const ParamStore& store, int skip_index);

// Splits a '|'-separated popup string.
std::vector<std::string> SplitChoices(const char* names);

}  // namespace pilo
