// Command handlers of the entry subsystem.
#pragma once

#include "hostapi.h"

// Maker's web domain: the effect's menu category and part of the About text.
inline constexpr const char* kMakerDomain = "pilo-gradient.example";

PF_Err About(PF_InData* in_data, PF_OutData* out_data);
PF_Err GlobalSetup(PF_OutData* out_data);
PF_Err ParamsSetup(PF_InData* in_data, PF_OutData* out_data);
PF_Err QueryDynamicFlags(PF_InData* in_data, PF_OutData* out_data);

// Effect version packed the host's way: major 19..21, minor 15..18, patch 11..14, stage 9..10, build 0..8.
constexpr A_u_long PackVersion(A_u_long major, A_u_long minor, A_u_long patch, A_u_long stage, A_u_long build)
{
    return (major << 19) | (minor << 15) | (patch << 11) | (stage << 9) | build;
}
inline constexpr A_u_long kEffectVersion = PackVersion(1, 0, 0, 3, 1);
static_assert(kEffectVersion == 0x80601, "version 1.0.0 release build 1");
