// frei0r's interface, whose header declares its entry points without C linkage.
#pragma once

extern "C" {
#include <frei0r.h>
}
