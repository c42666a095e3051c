// The effect linked into this program (a plug-in of another host's kind), registered and set up once per
// process through the reference host; every renderer starts from a copy of that host.
#pragma once

#include <memory>

#include "core/host.h"

namespace pilo::embed {

// Registration, global set-up and parameter set-up of the linked-in effect; null if the effect refused them.
std::unique_ptr<Host> SetUpLinkedEffect();

// The time the host can hold: `seconds` when finite and within its range, 0 otherwise (a host that has no
// time for a frame hands over a meaningless one).
double UsableSeconds(double seconds);

}  // namespace pilo::embed
