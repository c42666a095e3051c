// The host's basic suite: hands out every other suite by name and version.
#pragma once

#include "pf_types.h"

typedef A_Err SPErr;

struct SPBasicSuite {
    SPErr (*AcquireSuite)(const char* name, A_long version, const void** suite);
    SPErr (*ReleaseSuite)(const char* name, A_long version);
};
