// Who the effect is, as registration, About and global setup tell the host.
#pragma once

#include "pf_types.h"

inline constexpr const char* kEffectName = "Pilo Gradient";
inline constexpr const char* kEffectMatchName = "Pilo_Gradient";
// Maker's web domain: the effect's menu category and part of the About text.
inline constexpr const char* kMakerDomain = "pilo-gradient.example";

// The effect API version the effect is written against, and the one the host offers.
inline constexpr A_long kApiVersionMajor = 13;
inline constexpr A_long kApiVersionMinor = 29;

inline constexpr A_u_long kVersionMajor = 1, kVersionMinor = 0, kVersionPatch = 0;
inline constexpr A_u_long kVersionStageRelease = 3, kVersionBuild = 1;

// Effect version packed the host's way: major 19..21, minor 15..18, patch 11..14, stage 9..10, build 0..8.
constexpr A_u_long PackVersion(A_u_long major, A_u_long minor, A_u_long patch, A_u_long stage, A_u_long build)
{
    return (major << 19) | (minor << 15) | (patch << 11) | (stage << 9) | build;
}
inline constexpr A_u_long kEffectVersion =
    PackVersion(kVersionMajor, kVersionMinor, kVersionPatch, kVersionStageRelease, kVersionBuild);
static_assert(kEffectVersion == 0x80601, "version 1.0.0 release build 1");
