// A small streaming JSON writer for the host's and the tools' machine-readable output.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace pilo {

// Builds JSON text in one growing string, each call appending its piece at the end. Commas are
// placed through first_, which holds one flag per open container, true until that container gets
// its first item. The caller keeps the structure valid: every Begin needs its matching End, and
// inside an object each value needs a Key() before it.
class JsonWriter {
public:
    JsonWriter& BeginObject() { return Open('{'); }
    JsonWriter& EndObject() { return Close('}'); }
    JsonWriter& BeginArray() { return Open('['); }
    JsonWriter& EndArray() { return Close(']'); }

    JsonWriter& Key(const std::string& key)
    {
        Separate();
        AppendString(key);
        out_ += ": ";
        // Makes the next Separate() skip the comma, so the value joins its key: Key("a") then
        // Integer(1) gives "a": 1.
        after_key_ = true;
        return *this;
    }
    JsonWriter& String(const std::string& value)
    {
        Separate();
        AppendString(value);
        return *this;
    }
    JsonWriter& Number(double value)
    {
        Separate();
        if (!std::isfinite(value)) {
            out_ += "null";  // JSON has no NaN or infinity
            return *this;
        }
        char buffer[40];
        // Whole numbers are kept out of the %g loop below, which would stop at precision 1 for 100
        // and write 1e+02.
        if (value == std::floor(value) && std::fabs(value) < 1e15) {
            std::snprintf(buffer, sizeof buffer, "%.0f", value);
            out_ += buffer;
            return *this;
        }
        // The shortest form that reads back to the same double.
        for (int precision = 1; precision <= 17; ++precision) {
            // 0.1 already reads back equal at precision 1; 17 significant digits identify any
            // double, so the last round is exact.
            std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
            if (std::strtod(buffer, nullptr) == value) break;
        }
        out_ += buffer;
        return *this;
    }
    JsonWriter& Integer(long long value)
    {
        Separate();
        out_ += std::to_string(value);
        return *this;
    }
    JsonWriter& Bool(bool value)
    {
        Separate();
        out_ += value ? "true" : "false";
        return *this;
    }
    JsonWriter& Null()
    {
        Separate();
        out_ += "null";
        return *this;
    }

    const std::string& str() const { return out_; }

private:
    JsonWriter& Open(char c)
    {
        // Must run before the push, because the comma belongs to the enclosing container and not
        // to the new one.
        Separate();
        out_ += c;
        first_.push_back(true);
        return *this;
    }
    JsonWriter& Close(char c)
    {
        // Needs a matching Open(), as popping an empty vector is undefined. The parent's flag was
        // already cleared when this container was opened, so a following sibling gets its comma.
        first_.pop_back();
        out_ += c;
        return *this;
    }
    void Separate()
    {
        if (after_key_) {
            after_key_ = false;
            return;
        }
        if (first_.empty()) return;
        if (!first_.back()) out_ += ", ";
        first_.back() = false;
    }
    void AppendString(const std::string& s)
    {
        out_ += '"';
        // Unsigned, so that bytes from 0x80 up, as in UTF-8 text, do not turn negative and fall
        // into the control character branch.
        for (unsigned char c : s) {
            switch (c) {
            case '"': out_ += "\\\""; break;
            case '\\': out_ += "\\\\"; break;
            case '\n': out_ += "\\n"; break;
            case '\r': out_ += "\\r"; break;
            case '\t': out_ += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buffer[8];
                    std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                    out_ += buffer;
                } else {
                    out_ += static_cast<char>(c);
                }
            }
        }
        out_ += '"';
    }

    std::string out_;
    std::vector<bool> first_;
    bool after_key_ = false;
};

}  // namespace pilo
