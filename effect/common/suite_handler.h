// Per-command access to host suites: acquired on first use, all released on destruction.
#pragma once

#include "hostapi.h"

// Raises PF_Err_BAD_CALLBACK_PARAM as a PF_Err exception; EffectMain turns it into the result.
[[noreturn]] void MissingSuiteError();

class AEGP_SuiteHandler {
public:
    explicit AEGP_SuiteHandler(const SPBasicSuite* pica_basicP);
    ~AEGP_SuiteHandler();
    AEGP_SuiteHandler(const AEGP_SuiteHandler&) = delete;
    AEGP_SuiteHandler& operator=(const AEGP_SuiteHandler&) = delete;

    const PF_ANSICallbacksSuite1* ANSICallbacksSuite1() { return Get<PF_ANSICallbacksSuite1>(SLOT_ANSI, kPFANSISuite, kPFANSISuiteVersion1); }
    const PF_ParamUtilsSuite3* ParamUtilsSuite3() { return Get<PF_ParamUtilsSuite3>(SLOT_PARAM_UTILS, kPFParamUtilsSuite, kPFParamUtilsSuiteVersion3); }
    const AEGP_PFInterfaceSuite1* PFInterfaceSuite1() { return Get<AEGP_PFInterfaceSuite1>(SLOT_PF_INTERFACE, kAEGPPFInterfaceSuite, kAEGPPFInterfaceSuiteVersion1); }
    const AEGP_StreamSuite11* StreamSuite11() { return Get<AEGP_StreamSuite11>(SLOT_STREAM, kAEGPStreamSuite, kAEGPStreamSuiteVersion11); }
    const AEGP_DynamicStreamSuite5* DynamicStreamSuite5() { return Get<AEGP_DynamicStreamSuite5>(SLOT_DYNAMIC_STREAM, kAEGPDynamicStreamSuite, kAEGPDynamicStreamSuiteVersion5); }
    const AEGP_EffectSuite5* EffectSuite5() { return Get<AEGP_EffectSuite5>(SLOT_EFFECT, kAEGPEffectSuite, kAEGPEffectSuiteVersion5); }
    const AEGP_KeyframeSuite5* KeyframeSuite5() { return Get<AEGP_KeyframeSuite5>(SLOT_KEYFRAME, kAEGPKeyframeSuite, kAEGPKeyframeSuiteVersion5); }
    const PF_WorldSuite2* WorldSuite2() { return Get<PF_WorldSuite2>(SLOT_WORLD, kPFWorldSuite, kPFWorldSuiteVersion2); }
    const PF_Iterate8Suite2* Iterate8Suite2() { return Get<PF_Iterate8Suite2>(SLOT_ITERATE8, kPFIterate8Suite, kPFIterate8SuiteVersion2); }
    const PF_iterate16Suite2* Iterate16Suite2() { return Get<PF_iterate16Suite2>(SLOT_ITERATE16, kPFIterate16Suite, kPFIterate16SuiteVersion2); }
    const PF_iterateFloatSuite1* IterateFloatSuite1() { return Get<PF_iterateFloatSuite1>(SLOT_ITERATE_FLOAT, kPFIterateFloatSuite, kPFIterateFloatSuiteVersion1); }
    const PF_EffectCustomUISuite1* EffectCustomUISuite1() { return Get<PF_EffectCustomUISuite1>(SLOT_CUSTOM_UI, kPFEffectCustomUISuite, kPFEffectCustomUISuiteVersion1); }
    const PF_EffectCustomUIOverlayThemeSuite1* EffectCustomUIOverlayThemeSuite1();
    const DRAWBOT_DrawbotSuite1* DrawbotSuite1() { return Get<DRAWBOT_DrawbotSuite1>(SLOT_DRAWBOT, kDRAWBOT_DrawSuite, kDRAWBOT_DrawSuite_Version1); }
    const DRAWBOT_SupplierSuite1* SupplierSuite1() { return Get<DRAWBOT_SupplierSuite1>(SLOT_SUPPLIER, kDRAWBOT_SupplierSuite, kDRAWBOT_SupplierSuite_Version1); }
    const DRAWBOT_PathSuite1* PathSuite1() { return Get<DRAWBOT_PathSuite1>(SLOT_PATH, kDRAWBOT_PathSuite, kDRAWBOT_PathSuite_Version1); }

private:
    enum Slot {
        SLOT_ANSI,
        SLOT_PARAM_UTILS,
        SLOT_PF_INTERFACE,
        SLOT_STREAM,
        SLOT_DYNAMIC_STREAM,
        SLOT_EFFECT,
        SLOT_KEYFRAME,
        SLOT_WORLD,
        SLOT_ITERATE8,
        SLOT_ITERATE16,
        SLOT_ITERATE_FLOAT,
        SLOT_CUSTOM_UI,
        SLOT_OVERLAY_THEME,
        SLOT_DRAWBOT,
        SLOT_SUPPLIER,
        SLOT_PATH,
        SLOT_COUNT
    };
    const void* LoadSuite(Slot slot, const char* name, A_long version);
    template <class T>
    const T* Get(Slot slot, const char* name, A_long version)
    {
        return static_cast<const T*>(LoadSuite(slot, name, version));
    }
    void ReleaseAllSuites();

    const SPBasicSuite* basic_;
    const void* suites_[SLOT_COUNT] = {};
    const char* names_[SLOT_COUNT] = {};
    A_long versions_[SLOT_COUNT] = {};
};
