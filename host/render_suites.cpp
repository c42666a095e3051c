/*
 * Supplies RegisterRenderSuites with an empty body, so calling it registers nothing.
 */
#include "host.h"
#include "roles.h"

namespace pilo {

void RegisterRenderSuites(Host&) {}

}  // namespace pilo
