// "PF ANSI Suite" and the same two functions as PF_InData's utility callbacks.
#pragma once

#include "hostapi.h"

namespace pilo {

class Host;

PF_UtilCallbacks MakeUtilCallbacks();
void RegisterBasicSuites(Host& host);

}  // namespace pilo
