// Each host role registers the suites it implements when a host is created.
#pragma once

namespace pilo {

class Host;

void RegisterBasicSuites(Host& host);        // "PF ANSI Suite"
void RegisterRenderSuites(Host& host);       // world and iterate suites
void RegisterInteractionSuites(Host& host);  // param utils and the AEGP suites
void RegisterOverlaySuites(Host& host);      // custom UI, overlay theme and DrawBot suites

}  // namespace pilo
