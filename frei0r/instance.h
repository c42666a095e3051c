// One frei0r instance: a renderer of the effect for frames of one size, with its own parameter values.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "base/report_once.h"
#include "core/host.h"
#include "frame_renderer.h"
#include "param_map.h"

namespace pilo::frei0r {

// The effect as registered and set up once per process; instances start from its parameters.
struct SetUpEffect {
    std::unique_ptr<Host> host;
    std::vector<Frei0rParam> params;
};

// Registration, global set-up and parameter set-up of the effect linked into this program; null if the
// effect refused them.
std::unique_ptr<SetUpEffect> SetUpFrei0rEffect();

class Instance {
public:
    // Throws when the size cannot be rendered.
    Instance(const SetUpEffect& effect, A_long width, A_long height);

    // `value` points to the frei0r type of parameter `param` (an index into SetUpEffect::params). A value the
    // effect cannot take (not finite, an unknown choice) leaves the parameter as it was; an unknown choice
    // says so on stderr, once per parameter. A choice reads back as the choice's own name.
    void Set(int param, const void* value);
    void Get(int param, void* value) const;
    // One frame at `seconds`; both frames hold width × height RGBA8888 pixels. A frame the effect cannot
    // render, for whatever reason, passes unchanged, and the instance says so on stderr once.
    void Update(double seconds, const uint32_t* in, uint32_t* out) noexcept;

    // The instance's host, for benchmarks that time its suites.
    Host& host() { return renderer_.host(); }

private:
    const SetUpEffect& effect_;
    mutable std::mutex mutex_;  // a host may hand one instance from thread to thread
    embed::FrameRenderer renderer_;
    std::vector<Frei0rValue> values_;
    std::vector<FirstReport> choice_warned_;  // per parameter: an unknown choice was named
    FirstReport frame_failed_;
};

}  // namespace pilo::frei0r
