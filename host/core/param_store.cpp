/*
 * Keeps the effect's parameters in the order they were added, with the input layer at index 0, and
 * works out their values at a given time. A parameter without keyframes has the one value in its
 * definition; with keyframes, ValueAt blends the two around the time asked for. That search relies
 * on SetKeyframe keeping the keys in ascending order with no time twice.
 */
#include "core/param_store.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "base/controls.h"

namespace pilo {

std::vector<int> UserControls(const ParamStore& store, int skip_index)
{
    std::vector<int> out;
    for (int i = 1; i < store.size(); ++i)
        if (i != skip_index && IsUserControl(store.at(i).def.param_type)) out.push_back(i);
    return out;
}

std::vector<std::string> SplitChoices(const char* names)
{
    // Null gives no choices, but an empty string gives one empty choice, because the last piece is
    // added even when nothing is in it: "A||B" gives "A", "" and "B".
    std::vector<std::string> out;
    if (!names) return out;
    std::string current;
    for (const char* p = names; *p; ++p) {
        if (*p == '|') {
            out.push_back(current);
            current.clear();
        } else {
            current += *p;
        }
    }
    out.push_back(current);
    return out;
}

ParamStore::ParamStore()
{
    Clear();
}

void ParamStore::Clear()
{
    entries_.clear();
    ParamEntry input{};
    input.def.param_type = PF_Param_LAYER;
    input.name = "Input";
    entries_.push_back(input);
}

PF_ParamIndex ParamStore::Add(const PF_ParamDef& def)
{
    ParamEntry entry{};
    entry.def = def;
    // The length is bounded because a name may fill its whole array without a terminating zero.
    entry.name.assign(def.name, strnlen(def.name, sizeof def.name));
    switch (def.param_type) {
    case PF_Param_POPUP:
        entry.choices = SplitChoices(def.u.pd.u.namesptr);
        // A new instance takes its value from the default.
        entry.def.u.pd.value = def.u.pd.dephault;
        break;
    case PF_Param_CHECKBOX:
        if (def.u.bd.u.nameptr) entry.label = def.u.bd.u.nameptr;
        entry.def.u.bd.value = def.u.bd.dephault;
        break;
    case PF_Param_BUTTON:
        if (def.u.button_d.u.namesptr) entry.label = def.u.button_d.u.namesptr;
        break;
    default:
        break;
    }
    entries_.push_back(entry);
    return static_cast<PF_ParamIndex>(entries_.size() - 1);
}

int ParamStore::Find(const std::string& name) const
{
    // Starts at 1, so the input layer is not found by its name. Of equal names the first wins.
    for (size_t i = 1; i < entries_.size(); ++i)
        if (entries_[i].name == name) return static_cast<int>(i);
    return -1;
}

namespace {

PF_Fixed LerpFixed(PF_Fixed a, PF_Fixed b, double f)
{
    // The difference is taken in double, since b - a can overflow the integer type. Halves round
    // away from zero: from 0 to 5 at 0.5 gives 2.5, stored as 3.
    return static_cast<PF_Fixed>(std::lround(a + (static_cast<double>(b) - a) * f));
}

A_u_char LerpByte(A_u_char a, A_u_char b, double f)
{
    return static_cast<A_u_char>(std::lround(a + (static_cast<double>(b) - a) * f));
}

// Value between two keys of the same parameter, f in [0, 1].
PF_ParamDef Interpolate(const PF_ParamDef& a, const PF_ParamDef& b, double f)
{
    PF_ParamDef out = a;
    switch (a.param_type) {
    case PF_Param_FLOAT_SLIDER:
        out.u.fs_d.value = a.u.fs_d.value + (b.u.fs_d.value - a.u.fs_d.value) * f;
        break;
    case PF_Param_POINT:
        out.u.td.x_value = LerpFixed(a.u.td.x_value, b.u.td.x_value, f);
        out.u.td.y_value = LerpFixed(a.u.td.y_value, b.u.td.y_value, f);
        break;
    case PF_Param_ANGLE:
        // Blends the plain numbers without wrapping at a full turn, so the angle does not look for
        // the shorter way round.
        out.u.ad.value = LerpFixed(a.u.ad.value, b.u.ad.value, f);
        break;
    case PF_Param_COLOR:
        out.u.cd.value.alpha = LerpByte(a.u.cd.value.alpha, b.u.cd.value.alpha, f);
        out.u.cd.value.red = LerpByte(a.u.cd.value.red, b.u.cd.value.red, f);
        out.u.cd.value.green = LerpByte(a.u.cd.value.green, b.u.cd.value.green, f);
        out.u.cd.value.blue = LerpByte(a.u.cd.value.blue, b.u.cd.value.blue, f);
        break;
    default:  // popups, checkboxes, integer sliders hold until the next key
        break;
    }
    return out;
}

}  // namespace

PF_ParamDef ParamStore::ValueAt(int index, double seconds) const
{
    const ParamEntry& entry = at(index);
    if (entry.keys.empty()) return entry.def;
    const auto& keys = entry.keys;
    PF_ParamDef out = entry.def;
    const PF_ParamDef* value = nullptr;
    PF_ParamDef blended;
    if (seconds <= keys.front().first) {
        value = &keys.front().second;
    } else if (seconds >= keys.back().first) {
        value = &keys.back().second;
    } else {
        // The time lies strictly between the first and last key here, so next and prev both exist
        // and the divisor is positive. With keys at 1 s and 3 s, 1.5 s gives f = 0.25, and a float
        // slider going from 10 to 20 yields 12.5. Exactly on an inner key, f is 0.
        auto next = std::upper_bound(keys.begin(), keys.end(), seconds,
                                     [](double t, const auto& key) { return t < key.first; });
        auto prev = next - 1;
        const double f = (seconds - prev->first) / (next->first - prev->first);
        blended = Interpolate(prev->second, next->second, f);
        value = &blended;
    }
    out.u = value->u;
    return out;
}

void ParamStore::SetValue(int index, const PF_ParamDef& value)
{
    ParamEntry& entry = at(index);
    if (value.param_type != entry.def.param_type) throw std::invalid_argument("parameter type mismatch");
    // Changes only the unkeyed value: while the parameter has keyframes, ValueAt goes by those.
    entry.def.u = value.u;
}

void ParamStore::SetKeyframe(int index, double seconds, const PF_ParamDef& value)
{
    ParamEntry& entry = at(index);
    if (value.param_type != entry.def.param_type) throw std::invalid_argument("parameter type mismatch");
    PF_ParamDef key = entry.def;
    key.u = value.u;
    // Finds the first key at or after the time. An equal time is replaced, otherwise the new key
    // goes in front of it: with keys at 0 and 2, setting 1 inserts between them and setting 2
    // overwrites the last.
    auto it = std::find_if(entry.keys.begin(), entry.keys.end(), [&](const auto& k) { return k.first >= seconds; });
    if (it != entry.keys.end() && it->first == seconds)
        it->second = key;
    else
        entry.keys.insert(it, {seconds, key});
}

}  // namespace pilo
