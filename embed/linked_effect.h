// The effect linked into this program (a plug-in of another host's kind), registered and set up once per
// process through the reference host; every renderer starts from a copy of that host.
#pragma once

#include <memory>
#include <string>

#include "core/host.h"

namespace pilo::embed {

// Registration, global set-up and parameter set-up of the linked-in effect; null if the effect refused them.
std::unique_ptr<Host> SetUpLinkedEffect();

// The time the host can hold: `seconds` when finite and within its range, 0 otherwise (a host that has no
// time for a frame hands over a meaningless one).
double UsableSeconds(double seconds);
// What a frame at `seconds` (finite, beyond what UsableSeconds keeps) comes to, for a message: its time, the
// host's range, and that it renders at time 0.
std::string BeyondTheHostsClock(double seconds);

}  // namespace pilo::embed
