/*
 * Looks host suites up on demand and gives back the acquired ones when the handler is destroyed. A
 * slot number picks the row of the name table and the matching entry in two per-slot arrays, one
 * for the acquired pointer and one for a refusal. The first lookup settles a slot and later ones
 * reuse that outcome.
 */
#include "common/suite_handler.h"

#include <iterator>

namespace {

struct SuiteName {
    const char* name;
    A_long version;
};

// Each slot's suite as the host names it, in slot order.
constexpr SuiteName kSuiteNames[] = {
    {kPFANSISuite, kPFANSISuiteVersion1},
    {kPFParamUtilsSuite, kPFParamUtilsSuiteVersion3},
    {kAEGPPFInterfaceSuite, kAEGPPFInterfaceSuiteVersion1},
    {kAEGPStreamSuite, kAEGPStreamSuiteVersion11},
    {kAEGPDynamicStreamSuite, kAEGPDynamicStreamSuiteVersion5},
    {kAEGPEffectSuite, kAEGPEffectSuiteVersion5},
    {kAEGPKeyframeSuite, kAEGPKeyframeSuiteVersion5},
    {kPFWorldSuite, kPFWorldSuiteVersion2},
    {kPFIterate8Suite, kPFIterate8SuiteVersion2},
    {kPFIterate16Suite, kPFIterate16SuiteVersion2},
    {kPFIterateFloatSuite, kPFIterateFloatSuiteVersion1},
    {kPFEffectCustomUISuite, kPFEffectCustomUISuiteVersion1},
    {kPFEffectCustomUIOverlayThemeSuite, kPFEffectCustomUIOverlayThemeSuiteVersion1},
    {kDRAWBOT_DrawSuite, kDRAWBOT_DrawSuite_Version1},
    {kDRAWBOT_SupplierSuite, kDRAWBOT_SupplierSuite_Version1},
    {kDRAWBOT_PathSuite, kDRAWBOT_PathSuite_Version1},
};

}  // namespace

void MissingSuiteError()
{
    // A catch clause matches by type, so the cast to PF_Err is what lets EffectMain's PF_Err
    // handler receive the code.
    throw static_cast<PF_Err>(PF_Err_BAD_CALLBACK_PARAM);
}

AEGP_SuiteHandler::AEGP_SuiteHandler(const SPBasicSuite* pica_basicP) : basic_(pica_basicP)
{
    // Compares lengths, not order: a row in the wrong place compiles and hands out a suite under
    // another suite's type.
    static_assert(std::size(kSuiteNames) == SLOT_COUNT);
    if (!basic_) MissingSuiteError();
}

AEGP_SuiteHandler::~AEGP_SuiteHandler()
{
    ReleaseAllSuites();
}

const void* AEGP_SuiteHandler::FindSuite(Slot slot)
{
    if (suites_[slot] || refused_[slot]) return suites_[slot];
    const void* suite = nullptr;
    // The function pointer is tested first, so a host table without AcquireSuite ends up as a
    // refusal and not as a null call.
    if (!basic_->AcquireSuite || basic_->AcquireSuite(kSuiteNames[slot].name, kSuiteNames[slot].version, &suite) != 0 ||
        !suite) {
        refused_[slot] = true;
        return nullptr;
    }
    suites_[slot] = suite;
    return suite;
}

void AEGP_SuiteHandler::ReleaseAllSuites()
{
    for (int i = 0; i < SLOT_COUNT; ++i) {
        if (!suites_[i]) continue;
        if (basic_->ReleaseSuite) basic_->ReleaseSuite(kSuiteNames[i].name, kSuiteNames[i].version);
        suites_[i] = nullptr;
    }
}
