/*
 * Provides a RegisterOverlaySuites that does nothing and registers no suite.
 */
#include "host.h"
#include "roles.h"

namespace pilo {

void RegisterOverlaySuites(Host&) {}

}  // namespace pilo
