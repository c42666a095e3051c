// The records passed with every command, the interaction callbacks, and the two entry points.
#pragma once

#include "pf_params.h"
#include "sp_basic.h"

// Callbacks the effect may use while it handles a command; effect_ref is the one from PF_InData,
// passed back unchanged to identify the instance.
struct PF_InteractCallbacks {
    // Reads parameter `index` at what_time / time_scale seconds, so 48 at a scale of 24 is second
    // 2. A successful checkout needs a matching checkin_param on the same record.
    PF_Err (*checkout_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long what_time, A_long time_step,
                             A_u_long time_scale, PF_ParamDef* param);
    PF_Err (*checkin_param)(PF_ProgPtr effect_ref, PF_ParamDef* param);
    PF_Err (*add_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, PF_ParamDefPtr def);
    PF_Err (*register_ui)(PF_ProgPtr effect_ref, PF_CustomUIInfo* cust_info);
};

struct PF_ANSICallbacks {
    A_char* (*strcpy)(A_char* dest, const A_char* src);
    // Takes no buffer size, so the caller must make dest large enough for the formatted text.
    A_long (*sprintf)(A_char* dest, const A_char* format, ...);
};

struct PF_UtilCallbacks {
    PF_ANSICallbacks ansi;
};

// What the host tells the effect with a command. current_time, time_step and total_time count in
// units of 1 / time_scale seconds.
struct PF_InData {
    PF_InteractCallbacks inter;
    PF_UtilCallbacks* utils;
    PF_ProgPtr effect_ref;
    A_long version_major, version_minor;
    A_long appl_id;         // four-character code of the host application
    A_long num_params;
    A_long what_cpu, what_fpu;
    A_long current_time;
    A_long time_step;
    A_long total_time;
    A_long local_time_step;
    A_u_long time_scale;
    A_long field;
    PF_Fixed shutter_angle;
    A_long width, height;   // layer size at full resolution
    PF_LRect extent_hint;
    A_long output_origin_x, output_origin_y;
    // Rendered size relative to full size: 1/2 in both directions renders a 1920x1080 layer at
    // 960x540.
    PF_RationalScale downsample_x, downsample_y;
    PF_RationalScale pixel_aspect_ratio;
    A_long quality;
    PF_Handle global_data, sequence_data, frame_data;
    A_long start_sampL, dur_sampL, total_sampL;
    SPBasicSuite* pica_basicP;
};

struct PF_OutData {
    A_u_long my_version;
    A_char name[32];
    PF_Handle global_data;
    A_long num_params;
    PF_Handle sequence_data;
    A_long flat_sdata_size;
    PF_Handle frame_data;
    A_long width, height;
    A_long origin_x, origin_y;
    PF_OutFlags out_flags;
    // Room for 255 characters and the terminating zero.
    A_char return_msg[PF_MAX_EFFECT_MSG_LEN + 1];
    A_long start_sampL, dur_sampL;
    PF_OutFlags2 out_flags2;
};

typedef void* PF_PluginDataPtr;
// The effect must pass on the inPtr it was given; inEntryPointNameZ names the exported function
// the host then calls as a PF_EffectMainPtr.
typedef PF_Err (*PF_PluginDataCB2)(PF_PluginDataPtr inPtr, const A_u_char* inNameZ, const A_u_char* inMatchNameZ,
                                   const A_u_char* inCategoryZ, const A_u_char* inEntryPointNameZ, A_long inType,
                                   A_long inAEVersion, A_long inAEVersionMinor, A_long inReserved,
                                   const A_u_char* inSupportURLZ);

typedef PF_Err (*PF_PluginDataEntryFunction2Ptr)(PF_PluginDataPtr inPtr, PF_PluginDataCB2 inPluginDataCallBackPtr,
                                                  SPBasicSuite* inSPBasicSuitePtr, const char* inHostName,
                                                  const char* inHostVersion);

// `extra` depends on cmd, so check cmd before casting it: PF_EventExtra for PF_Cmd_EVENT,
// PF_PreRenderExtra for PF_Cmd_SMART_PRE_RENDER, PF_SmartRenderExtra for PF_Cmd_SMART_RENDER,
// PF_UserChangedParamExtra for PF_Cmd_USER_CHANGED_PARAM.
typedef PF_Err (*PF_EffectMainPtr)(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                                   PF_LayerDef* output, void* extra);
