// Everything that crosses the boundary between the host and the effect.
#pragma once

#include "pf_entry.h"
#include "pf_event.h"
#include "pf_params.h"
#include "pf_smart.h"
#include "pf_suites.h"
#include "pf_types.h"
#include "pf_world.h"
#include "sp_basic.h"
