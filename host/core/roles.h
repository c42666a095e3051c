// What each of the host's roles provides to a host when it is created; each role's own folder defines its part.
#pragma once

#include "hostapi.h"

namespace pilo {

class Host;

PF_InteractCallbacks ParamCallbacks();       // checkout_param, checkin_param, add_param, register_ui
void RegisterRenderSuites(Host& host);       // world and iterate suites
void RegisterInteractionSuites(Host& host);  // param utils and the AEGP suites
void RegisterOverlaySuites(Host& host);      // custom UI, overlay theme and DrawBot suites

}  // namespace pilo
