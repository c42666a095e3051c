#include "common/suite_handler.h"

void MissingSuiteError()
{
    throw static_cast<PF_Err>(PF_Err_BAD_CALLBACK_PARAM);
}

AEGP_SuiteHandler::AEGP_SuiteHandler(const SPBasicSuite* pica_basicP) : basic_(pica_basicP)
{
    if (!basic_) MissingSuiteError();
}

AEGP_SuiteHandler::~AEGP_SuiteHandler()
{
    ReleaseAllSuites();
}

const void* AEGP_SuiteHandler::LoadSuite(Slot slot, const char* name, A_long version)
{
    if (suites_[slot]) return suites_[slot];
    const void* suite = nullptr;
    if (!basic_->AcquireSuite || basic_->AcquireSuite(name, version, &suite) != 0 || !suite) MissingSuiteError();
    suites_[slot] = suite;
    names_[slot] = name;
    versions_[slot] = version;
    return suite;
}

void AEGP_SuiteHandler::ReleaseAllSuites()
{
    for (int i = 0; i < SLOT_COUNT; ++i) {
        if (!suites_[i]) continue;
        if (basic_->ReleaseSuite) basic_->ReleaseSuite(names_[i], versions_[i]);
        suites_[i] = nullptr;
    }
}

const PF_EffectCustomUIOverlayThemeSuite1* AEGP_SuiteHandler::EffectCustomUIOverlayThemeSuite1()
{
    return Get<PF_EffectCustomUIOverlayThemeSuite1>(SLOT_OVERLAY_THEME, kPFEffectCustomUIOverlayThemeSuite,
                                                    kPFEffectCustomUIOverlayThemeSuiteVersion1);
}
