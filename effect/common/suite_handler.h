// Per-command access to host suites: acquired on first use, all released on destruction.
#pragma once

#include "hostapi.h"

// Raises PF_Err_BAD_CALLBACK_PARAM as a PF_Err exception; EffectMain turns it into the result.
[[noreturn]] void MissingSuiteError();

// The plain accessors go through Get and throw when the host has no suite; the Try ones go through
// Find and return null. Both kinds share a slot, so a refusal met by TryStreamSuite11 makes a
// later StreamSuite11 throw without asking the host again. Pointers handed out are for use while
// the handler lives, because the destructor releases the suites.
class AEGP_SuiteHandler {
public:
    // Throws on a null pica_basicP. The pointer is kept but not owned, so it must outlive the
    // handler.
    explicit AEGP_SuiteHandler(const SPBasicSuite* pica_basicP);
    ~AEGP_SuiteHandler();
    // A copy would hold the same pointers and release the same acquisitions a second time.
    AEGP_SuiteHandler(const AEGP_SuiteHandler&) = delete;
    AEGP_SuiteHandler& operator=(const AEGP_SuiteHandler&) = delete;

    const PF_ANSICallbacksSuite1* ANSICallbacksSuite1() { return Get<PF_ANSICallbacksSuite1>(SLOT_ANSI); }
    const PF_ParamUtilsSuite3* ParamUtilsSuite3() { return Get<PF_ParamUtilsSuite3>(SLOT_PARAM_UTILS); }
    const AEGP_PFInterfaceSuite1* PFInterfaceSuite1() { return Get<AEGP_PFInterfaceSuite1>(SLOT_PF_INTERFACE); }
    const AEGP_StreamSuite11* StreamSuite11() { return Get<AEGP_StreamSuite11>(SLOT_STREAM); }
    const AEGP_DynamicStreamSuite5* DynamicStreamSuite5() { return Get<AEGP_DynamicStreamSuite5>(SLOT_DYNAMIC_STREAM); }
    const AEGP_EffectSuite5* EffectSuite5() { return Get<AEGP_EffectSuite5>(SLOT_EFFECT); }
    const AEGP_KeyframeSuite5* KeyframeSuite5() { return Get<AEGP_KeyframeSuite5>(SLOT_KEYFRAME); }
    const PF_WorldSuite2* WorldSuite2() { return Get<PF_WorldSuite2>(SLOT_WORLD); }
    const PF_Iterate8Suite2* Iterate8Suite2() { return Get<PF_Iterate8Suite2>(SLOT_ITERATE8); }
    const PF_iterate16Suite2* Iterate16Suite2() { return Get<PF_iterate16Suite2>(SLOT_ITERATE16); }
    const PF_iterateFloatSuite1* IterateFloatSuite1() { return Get<PF_iterateFloatSuite1>(SLOT_ITERATE_FLOAT); }
    const PF_EffectCustomUISuite1* EffectCustomUISuite1() { return Get<PF_EffectCustomUISuite1>(SLOT_CUSTOM_UI); }
    const PF_EffectCustomUIOverlayThemeSuite1* EffectCustomUIOverlayThemeSuite1()
    {
        return Get<PF_EffectCustomUIOverlayThemeSuite1>(SLOT_OVERLAY_THEME);
    }
    const DRAWBOT_DrawbotSuite1* DrawbotSuite1() { return Get<DRAWBOT_DrawbotSuite1>(SLOT_DRAWBOT); }
    const DRAWBOT_SupplierSuite1* SupplierSuite1() { return Get<DRAWBOT_SupplierSuite1>(SLOT_SUPPLIER); }
    const DRAWBOT_PathSuite1* PathSuite1() { return Get<DRAWBOT_PathSuite1>(SLOT_PATH); }

    // Suites a command can do without: null where the host does not hand the suite out (an error, or success
    // with no suite), and then not asked for again in this command.
    const AEGP_PFInterfaceSuite1* TryPFInterfaceSuite1() { return Find<AEGP_PFInterfaceSuite1>(SLOT_PF_INTERFACE); }
    const AEGP_StreamSuite11* TryStreamSuite11() { return Find<AEGP_StreamSuite11>(SLOT_STREAM); }
    const AEGP_DynamicStreamSuite5* TryDynamicStreamSuite5()
    {
        return Find<AEGP_DynamicStreamSuite5>(SLOT_DYNAMIC_STREAM);
    }
    const AEGP_EffectSuite5* TryEffectSuite5() { return Find<AEGP_EffectSuite5>(SLOT_EFFECT); }
    const PF_WorldSuite2* TryWorldSuite2() { return Find<PF_WorldSuite2>(SLOT_WORLD); }
    const PF_Iterate8Suite2* TryIterate8Suite2() { return Find<PF_Iterate8Suite2>(SLOT_ITERATE8); }

private:
    // The values index kSuiteNames, suites_ and refused_, so a new slot needs its row at the same
    // position in that table. SLOT_COUNT stays last because it is the array length.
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
    // Null when the host does not hand the suite out.
    const void* FindSuite(Slot slot);
    // The cast from const void* accepts whatever T is given, so an accessor's type and slot must
    // be paired by hand.
    template <class T>
    const T* Find(Slot slot)
    {
        return static_cast<const T*>(FindSuite(slot));
    }
    template <class T>
    const T* Get(Slot slot)
    {
        const T* suite = Find<T>(slot);
        // MissingSuiteError does not return, so callers of Get need no null check.
        if (!suite) MissingSuiteError();
        return suite;
    }
    void ReleaseAllSuites();

    // Non-null once the constructor has finished, which is why FindSuite and ReleaseAllSuites use
    // it unchecked.
    const SPBasicSuite* basic_;
    // Null means not asked for yet or refused; refused_ tells the two apart.
    const void* suites_[SLOT_COUNT] = {};
    bool refused_[SLOT_COUNT] = {};
};
