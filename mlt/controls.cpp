#include "controls.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <climits>
#include <cstring>
#include <new>
#include <stdexcept>

#include "base/controls.h"
#include "base/numbers.h"
#include "base/text.h"
#include "common/numeric.h"
#include "params/control_text.h"
#include "params/param_text.h"

namespace pilo::mlt {

namespace {

// A value as up to three numbers, the form MLT interpolates (as a rectangle's x, y and w).
mlt_rect Numbers(const PF_ParamDef& value)
{
    // Members a type does not use stay 0.
    mlt_rect r = {0, 0, 0, 0, 0};
    switch (value.param_type) {
    case PF_Param_POPUP: r.x = value.u.pd.value; break;
    case PF_Param_CHECKBOX: r.x = value.u.bd.value; break;
    case PF_Param_SLIDER: r.x = value.u.sd.value; break;
    case PF_Param_FLOAT_SLIDER: r.x = value.u.fs_d.value; break;
    case PF_Param_ANGLE: r.x = FixedToDouble(value.u.ad.value); break;
    case PF_Param_POINT:
        r.x = FixedToDouble(value.u.td.x_value);
        r.y = FixedToDouble(value.u.td.y_value);
        break;
    // Blue travels in w, not h, and FromNumbers must read it from there. Alpha is not carried, so
    // keyframed colours keep the alpha of the base definition.
    case PF_Param_COLOR:
        r.x = value.u.cd.value.red;
        r.y = value.u.cd.value.green;
        r.w = value.u.cd.value.blue;
        break;
    default: break;
    }
    return r;
}

// Rounds halves up and clamps before the cast, since converting an out-of-range double to an 8-bit
// integer is undefined: 254.5 gives 255, 260 gives 255 and -3 gives 0.
A_u_char Channel(double v)
{
    return static_cast<A_u_char>(std::clamp(std::floor(v + 0.5), 0.0, 255.0));
}

// The control's value for interpolated numbers: whole numbers rounded, numbers kept within the valid range
// (a smooth curve may overshoot its keys).
PF_ParamDef FromNumbers(const PF_ParamDef& def, const mlt_rect& r)
{
    // Starting from a copy keeps everything the numbers do not cover, such as the name, the ranges
    // and a colour's alpha.
    PF_ParamDef value = def;
    switch (def.param_type) {
    case PF_Param_POPUP: value.u.pd.value = static_cast<A_long>(std::lround(r.x)); break;
    case PF_Param_CHECKBOX: value.u.bd.value = r.x != 0 ? 1 : 0; break;
    case PF_Param_SLIDER:
        // Rounds before clamping, so 7.5 becomes 8 and is then limited to the range. The bounds
        // are widened to double because std::clamp needs one common type.
        value.u.sd.value = static_cast<A_long>(
            std::clamp(std::floor(r.x + 0.5), double(def.u.sd.valid_min), double(def.u.sd.valid_max)));
        break;
    case PF_Param_FLOAT_SLIDER:
        value.u.fs_d.value = std::clamp(r.x, double(def.u.fs_d.valid_min), double(def.u.fs_d.valid_max));
        break;
    case PF_Param_ANGLE: value.u.ad.value = RoundToFixed(r.x); break;
    case PF_Param_POINT:
        value.u.td.x_value = RoundToFixed(r.x);
        value.u.td.y_value = RoundToFixed(r.y);
        break;
    case PF_Param_COLOR:
        value.u.cd.value.red = Channel(r.x);
        value.u.cd.value.green = Channel(r.y);
        value.u.cd.value.blue = Channel(r.w);
        break;
    default: break;
    }
    return value;
}

// One number of a point or rectangle: pixels, or a percentage of `extent`; false for anything else.
bool PartInPixels(const std::string& part, A_long extent, double& pixels)
{
    // The sign is cut off before the number is parsed: "50%" of an extent of 1920 becomes 50 / 100
    // * 1920 = 960.
    const bool percent = !part.empty() && part.back() == '%';
    if (!ParseFiniteNumber(percent ? part.substr(0, part.size() - 1) : part, pixels)) return false;
    if (percent) pixels = pixels / 100.0 * extent;
    return true;
}

// Frees an MLT animation and the properties it holds.
struct AnimationOwner {
    // Closing in a destructor also covers the exits where parsing a key's value throws.
    mlt_animation animation;
    ~AnimationOwner() { mlt_animation_close(animation); }
};

// Closes an MLT property.
struct PropertyOwner {
    mlt_property property = mlt_property_init();
    ~PropertyOwner() { mlt_property_close(property); }
};

// Splits MLT's keyframe text at ';' as MLT does (not within quotes), empty items dropped.
std::vector<std::string> KeyframeItems(const std::string& text)
{
    std::vector<std::string> items;
    mlt_tokeniser tokens = mlt_tokeniser_init();
    if (!tokens) throw std::bad_alloc();
    std::string copy = text;
    mlt_tokeniser_parse_new(tokens, copy.data(), ";");
    for (int i = 0; i < mlt_tokeniser_count(tokens); ++i) {
        const char* item = mlt_tokeniser_get_string(tokens, i);
        if (item && *item) items.emplace_back(item);
    }
    mlt_tokeniser_close(tokens);
    return items;
}

bool AllDigits(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// The parts of a clock time apart by ':', each digits only but the last (seconds with a fraction when
// `fraction`, after '.' or ',').
bool ClockParts(const std::string& time, bool fraction, std::vector<double>& parts)
{
    size_t start = 0;
    while (true) {
        const size_t colon = time.find(':', start);
        const std::string part = time.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        const bool last = colon == std::string::npos;
        if (last && fraction) {
            const size_t point = part.find_first_of(".,");
            if (point == std::string::npos || !AllDigits(part.substr(0, point)) ||
                (point + 1 < part.size() && !AllDigits(part.substr(point + 1))))
                return false;
            std::string decimal = part;
            decimal[point] = '.';
            parts.push_back(std::strtod(decimal.c_str(), nullptr));
        } else {
            if (!AllDigits(part)) return false;
            parts.push_back(std::strtod(part.c_str(), nullptr));
        }
        if (last) return true;
        start = colon + 1;
    }
}

// A keyframe's time as MLT reads it: a whole frame number (negative counts from the filter's end), a clock
// time [[hh:]mm:]ss.fff, or a timecode [[[hh:]mm:]ss:]ff; `time` is the text before '=' without the kind
// ('|', '!' or '~'). MLT reads anything else as some other frame (`x` as 0, `1e1` as 1, `0.16s` as 0, a
// number past 32 bits wrapped), so that is refused.
void CheckKeyTime(const std::string& time, double fps, const std::string& where)
{
    const std::string t = Trim(time);
    const auto refuse = [&](const std::string& why) { throw std::invalid_argument(where + ": " + why); };
    const std::string forms = " is not a frame number or a clock time (hh:mm:ss.fff)";
    if (t.find(':') == std::string::npos) {
        long long frame = 0;
        const std::string digits = !t.empty() && (t[0] == '-' || t[0] == '+') ? t.substr(1) : t;
        if (!AllDigits(digits)) refuse(QuotedText(t) + forms);
        if (ReadWholeNumber(t, frame) != NumberText::kOk || frame < INT_MIN || frame > INT_MAX)
            refuse("frame " + QuotedText(t) + " is beyond the frames a keyframe time counts (" +
                   std::to_string(INT_MIN) + ".." + std::to_string(INT_MAX) + ")");
        return;
    }
    const bool clock = t.find_first_of(".,") != std::string::npos;
    std::vector<double> parts;
    if (!ClockParts(t, clock, parts) || parts.size() > (clock ? 3u : 4u)) refuse(QuotedText(t) + forms);
    if (!(fps > 0)) refuse("the clock time " + QuotedText(t) + " needs a frame rate, and the profile has none");
    // MLT's own sums: hours and minutes rounded down to frames, then seconds (rounded, or up for a timecode)
    // and a timecode's frames.
    while (parts.size() < (clock ? 3u : 4u)) parts.insert(parts.begin(), 0.0);
    const double frames = clock ? std::floor(fps * parts[0] * 3600) + std::floor(fps * parts[1] * 60) +
                                      std::nearbyint(fps * parts[2])
                                : std::floor(fps * parts[0] * 3600) + std::floor(fps * parts[1] * 60) +
                                      std::ceil(fps * parts[2]) + parts[3];
    if (!(frames <= INT_MAX))
        refuse("the clock time " + QuotedText(t) + " is beyond the frames a keyframe time counts (" +
               std::to_string(INT_MAX) + " at " + MessageNumber(fps) + " fps)");
}

// Every keyframe of `text` has a time before its '=' that MLT reads as that time.
void CheckKeyTimes(const std::string& name, const std::string& text, double fps)
{
    for (const std::string& item : KeyframeItems(text)) {
        const std::string where = QuotedText(name) + " keyframe " + QuotedText(item);
        const size_t equals = item.find('=');
        if (equals == std::string::npos || (item.front() == '"' && item.back() == '"'))
            throw std::invalid_argument(where + " has no time: a keyframe is time=value");
        std::string time = item.substr(0, equals);
        if (!time.empty() && (time.back() == '|' || time.back() == '!' || time.back() == '~')) time.pop_back();
        CheckKeyTime(time, fps, where);
    }
}

}  // namespace

// Each point yields two neighbouring entries, horizontal first: a point named "Center" gives
// "Center X" and "Center Y". Other controls are passed over.
std::vector<PointAxis> ServicePointAxes(const ParamStore& store, const std::vector<int>& controls)
{
    std::vector<PointAxis> out;
    for (const int index : controls) {
        const ParamEntry& entry = store.at(index);
        if (entry.def.param_type != PF_Param_POINT) continue;
        out.push_back(PointAxis{index, false, entry.name + " X"});
        out.push_back(PointAxis{index, true, entry.name + " Y"});
    }
    return out;
}

std::string PointText(const std::string& text, A_long width, A_long height)
{
    std::vector<std::string> parts;
    std::string part;
    for (const char c : text + " ") {
        if (c == ',' || (c != '\0' && std::strchr(kBlanks, c))) {
            if (!part.empty()) parts.push_back(part);
            part.clear();
            continue;
        }
        part += c;
    }
    // A comma between two blanks-separated numbers ("1, 2") leaves no empty part; two commas in a row would.
    const size_t commas = static_cast<size_t>(std::count(text.begin(), text.end(), ','));
    if (commas > 1 || (commas == 1 && parts.size() != 2)) return text;
    if (parts.size() == 2) return parts[0] + "," + parts[1];
    if (parts.size() != 4 && parts.size() != 5) return text;
    double x = 0, y = 0, w = 0, h = 0;
    if (!PartInPixels(parts[0], width, x) || !PartInPixels(parts[1], height, y) || !PartInPixels(parts[2], width, w) ||
        !PartInPixels(parts[3], height, h))
        return text;
    return ExactNumber(x + w / 2) + "," + ExactNumber(y + h / 2);
}

std::string ColorText(const std::string& text)
{
    const std::string t = Trim(text);
    const bool hex = t.size() == 10 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X') &&
                     std::all_of(t.begin() + 2, t.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
    if (!hex) return text;
    const bool opaque = SameTextIgnoringCase(std::string_view(t).substr(8), "ff");
    std::string out = "#";
    out.append(t, 2, opaque ? 6 : 8);
    return out;
}

ControlValue::ControlValue(const PF_ParamDef& def) : def_(def) {}

ControlValue::ControlValue(ControlValue&& other) noexcept : def_(other.def_), keys_(other.keys_)
{
    // Ownership has moved; without this both objects would close the same animation.
    other.keys_ = nullptr;
}

ControlValue& ControlValue::operator=(ControlValue&& other) noexcept
{
    // On self-assignment, closing first would destroy the animation about to be kept.
    if (this != &other) {
        mlt_animation_close(keys_);
        def_ = other.def_;
        keys_ = other.keys_;
        other.keys_ = nullptr;
    }
    return *this;
}

ControlValue::~ControlValue()
{
    // keys_ is null for a constant or moved-from value, which MLT's close accepts.
    mlt_animation_close(keys_);
}

ControlValue ControlValue::Default(const ParamEntry& entry, A_long width, A_long height)
{
    return ControlValue(DefaultControlValue(entry, width, height));
}

template <class ParseOne>
ControlValue ControlValue::ParseWith(const ParamEntry& entry, const std::string& name, const std::string& text,
                                     const AnimationClock& clock, const ParseOne& parse)
{
    if (text.find('=') == std::string::npos) return ControlValue(parse(text));

    // Keyframes: MLT reads their times and kinds; each value is checked here, and the numbers it stands for
    // make the animation that is interpolated.
    CheckKeyTimes(name, text, clock.fps);
    AnimationOwner written{mlt_animation_new()};
    mlt_animation_parse(written.animation, text.c_str(), clock.length, clock.fps, nullptr);
    const int count = mlt_animation_key_count(written.animation);
    if (count < 1) throw std::invalid_argument("'" + name + "=" + text + "' holds no keyframe");
    ControlValue value(entry.def);
    value.keys_ = mlt_animation_new();
    for (int i = 0; i < count; ++i) {
        PropertyOwner key;
        mlt_animation_item_s item{};
        item.property = key.property;
        if (mlt_animation_key_get(written.animation, &item, i) != 0) continue;
        const char* key_text = mlt_property_get_string(item.property);
        const PF_ParamDef parsed = parse(key_text ? key_text : "");
        PropertyOwner numbers;
        mlt_property_set_rect(numbers.property, Numbers(parsed));
        mlt_animation_item_s number_item{};
        number_item.is_key = 1;
        number_item.frame = item.frame;
        number_item.keyframe_type = HeldBetweenKeys(entry.def.param_type) ? mlt_keyframe_discrete : item.keyframe_type;
        number_item.property = numbers.property;
        mlt_animation_insert(value.keys_, &number_item);
    }
    mlt_animation_interpolate(value.keys_);
    return value;
}

ControlValue ControlValue::Parse(const ParamEntry& entry, const std::string& text, A_long width, A_long height,
                                 const AnimationClock& clock)
{
    return ParseWith(entry, entry.name, text, clock, [&](const std::string& value) {
        // Built for each value, so an error in a keyframed text quotes just the key that caused
        // it.
        const std::string shown = entry.name + "=" + value;
        const PF_ParamType type = entry.def.param_type;
        const std::string form = type == PF_Param_POINT   ? PointText(value, width, height)
                                 : type == PF_Param_COLOR ? ColorText(value)
                                                          : Trim(value);
        return ParseControlText(entry, form, width, height, shown);
    });
}

// Reads one coordinate of a point as a percentage, with or without the sign: "25" and "25%" mean
// the same. The other coordinate is a placeholder 0, so only the one named by `axis` is meaningful
// in the result.
ControlValue ControlValue::ParseAxis(const ParamEntry& entry, const PointAxis& axis, const std::string& text,
                                     A_long width, A_long height, const AnimationClock& clock)
{
    return ParseWith(entry, axis.name, text, clock, [&](const std::string& value) {
        const std::string shown = axis.name + "=" + value;
        std::string number = Trim(value);
        if (!number.empty() && number.back() == '%') number.pop_back();
        double percent = 0;
        if (!ParseFiniteNumber(number, percent))
            throw std::invalid_argument(QuotedText(shown) + ": '" + Trim(value) + "' is not a percentage of the " +
                                        (axis.vertical ? "frame's height" : "frame's width"));
        // The point's own form, so that the coordinate is the one 'x%,y%' gives, checked as the point is.
        const std::string point = axis.vertical ? "0," + number + "%" : number + "%,0";
        return ParseControlText(entry, point, width, height, shown);
    });
}

// Returns the constant, or the base definition when MLT has no item for the position; otherwise
// the interpolated numbers, rounded and limited by FromNumbers.
PF_ParamDef ControlValue::At(int position) const
{
    if (!keys_) return def_;
    PropertyOwner at;
    mlt_property_set_rect(at.property, mlt_rect{0, 0, 0, 0, 0});  // asks for a rectangle's interpolation
    mlt_animation_item_s item{};
    item.property = at.property;
    if (mlt_animation_get_item(keys_, &item, position) != 0) return def_;
    return FromNumbers(def_, mlt_property_get_rect(at.property, nullptr));
}

}  // namespace pilo::mlt
