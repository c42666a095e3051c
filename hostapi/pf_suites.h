// The suite tables the effect acquires by name and version through SPBasicSuite.
#pragma once

#include "pf_entry.h"
#include "pf_event.h"
#include "pf_smart.h"
#include "pf_world.h"

// A suite is identified by its exact name together with its version; the version also ends the
// name of the table's type, as in PF_ParamUtilsSuite3 for version 3.
#define kPFANSISuite "PF ANSI Suite"
#define kPFANSISuiteVersion1 1
#define kPFParamUtilsSuite "PF Param Utils Suite"
#define kPFParamUtilsSuiteVersion3 3
#define kAEGPPFInterfaceSuite "AEGP PF Interface Suite"
#define kAEGPPFInterfaceSuiteVersion1 1
#define kAEGPStreamSuite "AEGP Stream Suite"
#define kAEGPStreamSuiteVersion11 11
#define kAEGPDynamicStreamSuite "AEGP Dynamic Stream Suite"
#define kAEGPDynamicStreamSuiteVersion5 5
#define kAEGPEffectSuite "AEGP Effect Suite"
#define kAEGPEffectSuiteVersion5 5
#define kAEGPKeyframeSuite "AEGP Keyframe Suite"
#define kAEGPKeyframeSuiteVersion5 5
#define kPFWorldSuite "PF World Suite"
#define kPFWorldSuiteVersion2 2
#define kPFIterate8Suite "PF Iterate8 Suite"
#define kPFIterate8SuiteVersion2 2
// Spelled with a small i here and in the float suite, but with a capital in the 8-bit one; host
// and effect must use the same spelling.
#define kPFIterate16Suite "PF iterate16 Suite"
#define kPFIterate16SuiteVersion2 2
#define kPFIterateFloatSuite "PF iterateFloat Suite"
#define kPFIterateFloatSuiteVersion1 1
#define kPFEffectCustomUISuite "PF Effect Custom UI Suite"
#define kPFEffectCustomUISuiteVersion1 1
#define kPFEffectCustomUIOverlayThemeSuite "PF Effect Custom UI Overlay Theme Suite"
#define kPFEffectCustomUIOverlayThemeSuiteVersion1 1
#define kDRAWBOT_DrawSuite "DRAWBOT Draw Suite"
#define kDRAWBOT_DrawSuite_Version1 1
#define kDRAWBOT_SupplierSuite "DRAWBOT Supplier Suite"
#define kDRAWBOT_SupplierSuite_Version1 1
#define kDRAWBOT_PathSuite "DRAWBOT Path Suite"
#define kDRAWBOT_PathSuite_Version1 1

// Holds the same two functions as PF_ANSICallbacks but in the opposite order, so neither table can
// be cast to the other.
struct PF_ANSICallbacksSuite1 {
    A_long (*sprintf)(A_char* buffer, const A_char* format, ...);
    A_char* (*strcpy)(A_char* dest, const A_char* src);
};

struct PF_ParamUtilsSuite3 {
    // Applies the interface state in defP, such as its ui_flags and name, to the displayed
    // control; it is not the way to change a parameter's value.
    PF_Err (*PF_UpdateParamUI)(PF_ProgPtr effect_ref, PF_ParamIndex param_index, const PF_ParamDef* defP);
};

struct PF_WorldSuite2 {
    // world_flags can mark a world as deep but has no bit for float, so the pixel format is asked
    // for here.
    PF_Err (*PF_GetPixelFormat)(const PF_EffectWorld* worldP, PF_PixelFormat* pixel_formatP);
};

// iterate_generic calls fn_func once for each i in [0, iterationsL), spread over the host's threads
// (thread_indexL: which one); PF_Iterations_ONCE_PER_PROCESSOR asks for one call per thread.
enum : A_long { PF_Iterations_ONCE_PER_PROCESSOR = -1 };
// A non-zero return reports an error. Calls can run at the same time, so whatever they write
// through refconPV must be synchronised or kept apart, for example by thread_indexL.
typedef PF_Err (*PF_IterateGenericFunc)(void* refconPV, A_long thread_indexL, A_long i, A_long iterationsL);

struct PF_Iterate8Suite2 {
    // Visits the pixels of `area`, or the whole image when it is null, and hands refcon through to
    // pix_fn.
    PF_Err (*iterate)(PF_InData* in_data, A_long progress_base, A_long progress_final, PF_EffectWorld* src,
                      const PF_LRect* area, void* refcon, PF_IteratePixel8Func pix_fn, PF_EffectWorld* dst);
    PF_Err (*iterate_generic)(A_long iterationsL, void* refconPV, PF_IterateGenericFunc fn_func);
};

// Has no iterate_generic: that call is not tied to a pixel type, so code at other depths takes it
// from PF_Iterate8Suite2.
struct PF_iterate16Suite2 {
    PF_Err (*iterate)(PF_InData* in_data, A_long progress_base, A_long progress_final, PF_EffectWorld* src,
                      const PF_LRect* area, void* refcon, PF_IteratePixel16Func pix_fn, PF_EffectWorld* dst);
};

struct PF_iterateFloatSuite1 {
    PF_Err (*iterate)(PF_InData* in_data, A_long progress_base, A_long progress_final, PF_EffectWorld* src,
                      const PF_LRect* area, void* refcon, PF_IteratePixelFloatFunc pix_fn, PF_EffectWorld* dst);
};

// ---- AEGP: the host's model of effects and their parameter streams ----

typedef A_long AEGP_PluginID;
// Distinct incomplete types, so the compiler rejects an effect reference passed where a stream
// reference is expected.
typedef struct _AEGP_EffectRefH* AEGP_EffectRefH;
typedef struct _AEGP_StreamRefH* AEGP_StreamRefH;
typedef A_long AEGP_DynStreamFlags;
enum {
    AEGP_DynStreamFlag_ACTIVE_EYEBALL = 0x1,
    AEGP_DynStreamFlag_HIDDEN = 0x2,
    AEGP_DynStreamFlag_DISABLED = 0x10,
};

struct AEGP_PFInterfaceSuite1 {
    // The caller owns the new reference and gives it back with AEGP_DisposeEffect.
    A_Err (*AEGP_GetNewEffectForEffect)(AEGP_PluginID aegp_plugin_id, PF_ProgPtr effect_ref,
                                        AEGP_EffectRefH* effectPH);
};

struct AEGP_StreamSuite11 {
    // Gives a new stream reference, which the caller must release with AEGP_DisposeStream.
    A_Err (*AEGP_GetNewEffectStreamByIndex)(AEGP_PluginID aegp_plugin_id, AEGP_EffectRefH effect_refH,
                                            PF_ParamIndex param_index, AEGP_StreamRefH* streamPH);
    A_Err (*AEGP_DisposeStream)(AEGP_StreamRefH streamH);
};

struct AEGP_DynamicStreamSuite5 {
    // Sets or clears one flag per call, as setB says; changing two flags takes two calls.
    A_Err (*AEGP_SetDynamicStreamFlag)(AEGP_StreamRefH streamH, AEGP_DynStreamFlags one_flag, A_Boolean undoableB,
                                       A_Boolean setB);
};

struct AEGP_EffectSuite5 {
    A_Err (*AEGP_DisposeEffect)(AEGP_EffectRefH effectH);
};

struct AEGP_KeyframeSuite5 {
    A_Err (*AEGP_GetStreamNumKFs)(AEGP_StreamRefH streamH, A_long* num_kfsPL);
};

// ---- DrawBot: the host's drawing objects ----

typedef struct _DRAWBOT_DrawRef* DRAWBOT_DrawRef;
typedef struct _DRAWBOT_SupplierRef* DRAWBOT_SupplierRef;
typedef struct _DRAWBOT_ObjectRef* DRAWBOT_ObjectRef;
// An alias rather than a type of its own, so a path from NewPath can go straight to ReleaseObject,
// which is how it is given back.
typedef DRAWBOT_ObjectRef DRAWBOT_PathRef;

struct DRAWBOT_DrawbotSuite1 {
    A_Err (*GetSupplier)(DRAWBOT_DrawRef in_drawbot_ref, DRAWBOT_SupplierRef* out_supplierP);
};

struct DRAWBOT_SupplierSuite1 {
    A_Err (*NewPath)(DRAWBOT_SupplierRef in_supplier_ref, DRAWBOT_PathRef* out_pathP);
    A_Err (*ReleaseObject)(DRAWBOT_ObjectRef in_obj_ref);
};

struct DRAWBOT_PathSuite1 {
    // Coordinates are single precision here, whereas PF_FillVertex takes its centre as an
    // A_FloatPoint of doubles.
    A_Err (*MoveTo)(DRAWBOT_PathRef in_path_ref, float in_x, float in_y);
    A_Err (*LineTo)(DRAWBOT_PathRef in_path_ref, float in_x, float in_y);
    A_Err (*Close)(DRAWBOT_PathRef in_path_ref);
};

// ---- Custom UI: drawing reference and the overlay theme ----

struct PF_EffectCustomUISuite1 {
    PF_Err (*PF_GetDrawingReference)(const PF_ContextH effect_contextH, DRAWBOT_DrawRef* referenceP0);
};

struct PF_EffectCustomUIOverlayThemeSuite1 {
    PF_Err (*PF_GetPreferredVertexSize)(A_FpShort* sizePF);
    PF_Err (*PF_StrokePath)(const DRAWBOT_DrawRef drawbot_ref, const DRAWBOT_PathRef path_ref,
                            PF_Boolean draw_shadowB);
    PF_Err (*PF_FillVertex)(const DRAWBOT_DrawRef drawbot_ref, const A_FloatPoint* center_pt,
                            PF_Boolean draw_shadowB);
};
