/*
 * Provides a RegisterInteractionSuites that does nothing and registers no suite.
 */
#include "host.h"
#include "roles.h"

namespace pilo {

void RegisterInteractionSuites(Host&) {}

}  // namespace pilo
