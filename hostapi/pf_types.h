// Basic scalar types, error codes, commands and flags shared by the host and the effect.
#pragma once

#include <cstdint>

// Fixed-width types keep these fields the same size on both sides of the boundary, whatever the
// platform's own long is.
typedef int32_t A_long;
typedef uint32_t A_u_long;
typedef int16_t A_short;
typedef uint16_t A_u_short;
typedef char A_char;
typedef uint8_t A_u_char;
typedef uint8_t A_Boolean;
typedef double A_FpLong;
typedef float A_FpShort;
typedef int32_t A_Err;

typedef A_long PF_Err;
typedef A_u_long PF_Cmd;
typedef uint8_t PF_Boolean;
typedef int32_t PF_Fixed;     // 16.16 signed fixed point
typedef double PF_FpLong;
typedef float PF_FpShort;
typedef A_long PF_ParamIndex;
typedef A_long PF_OutFlags;
typedef A_long PF_OutFlags2;
typedef A_long PF_ParamType;
typedef A_long PF_ParamFlags;
typedef A_long PF_ParamUIFlags;
typedef A_long PF_ChangeFlags;
typedef void* PF_Handle;
typedef void* PF_PixelPtr;

// The host's opaque identity of one effect instance.
typedef struct _PF_ProgressInfo* PF_ProgPtr;

// Zero is success, so an error can be tested as a truth value; PF_Interrupt_CANCEL shares the
// range but reports a cancelled operation rather than a failure.
enum {
    PF_Err_NONE = 0,
    PF_Err_OUT_OF_MEMORY = 4,
    PF_Err_INTERNAL_STRUCT_DAMAGED = 512,
    PF_Err_INVALID_INDEX = 513,
    PF_Err_UNRECOGNIZED_PARAM_TYPE = 514,
    PF_Err_INVALID_CALLBACK = 515,
    PF_Err_BAD_CALLBACK_PARAM = 516,
    PF_Interrupt_CANCEL = 517,
};

// The numbers run from 0 without gaps, so PF_Cmd_NUM_CMDS is the count of commands and can size a
// table indexed by command.
enum {
    PF_Cmd_ABOUT = 0,
    PF_Cmd_GLOBAL_SETUP = 1,
    PF_Cmd_UNUSED_0 = 2,
    PF_Cmd_GLOBAL_SETDOWN = 3,
    PF_Cmd_PARAMS_SETUP = 4,
    PF_Cmd_SEQUENCE_SETUP = 5,
    PF_Cmd_SEQUENCE_RESETUP = 6,
    PF_Cmd_SEQUENCE_FLATTEN = 7,
    PF_Cmd_SEQUENCE_SETDOWN = 8,
    PF_Cmd_DO_DIALOG = 9,
    PF_Cmd_FRAME_SETUP = 10,
    PF_Cmd_RENDER = 11,
    PF_Cmd_FRAME_SETDOWN = 12,
    PF_Cmd_USER_CHANGED_PARAM = 13,
    PF_Cmd_UPDATE_PARAMS_UI = 14,
    PF_Cmd_EVENT = 15,
    PF_Cmd_GET_EXTERNAL_DEPENDENCIES = 16,
    PF_Cmd_COMPLETELY_GENERAL = 17,
    PF_Cmd_QUERY_DYNAMIC_FLAGS = 18,
    PF_Cmd_AUDIO_RENDER = 19,
    PF_Cmd_AUDIO_SETUP = 20,
    PF_Cmd_AUDIO_SETDOWN = 21,
    PF_Cmd_ARBITRARY_CALLBACK = 22,
    PF_Cmd_SMART_PRE_RENDER = 23,
    PF_Cmd_SMART_RENDER = 24,
    PF_Cmd_NUM_CMDS = 25,
};

enum {
    PF_OutFlag_NONE = 0,
    PF_OutFlag_NON_PARAM_VARY = 0x4,
    PF_OutFlag_DISPLAY_ERROR_MESSAGE = 0x100,
    PF_OutFlag_CUSTOM_UI = 0x8000,
    PF_OutFlag_REFRESH_UI = 0x20000,
    PF_OutFlag_DEEP_COLOR_AWARE = 0x2000000,
    PF_OutFlag_SEND_UPDATE_PARAMS_UI = 0x4000000,
};

// These bits belong in PF_OutData::out_flags2, not out_flags; the two sets are numbered
// independently.
enum {
    PF_OutFlag2_NONE = 0,
    PF_OutFlag2_SUPPORTS_QUERY_DYNAMIC_FLAGS = 0x1,
    PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG = 0x8,
    PF_OutFlag2_SUPPORTS_SMART_RENDER = 0x400,
    PF_OutFlag2_FLOAT_COLOR_AWARE = 0x1000,
    PF_OutFlag2_SUPPORTS_THREADED_RENDERING = 0x8000000,
};

// Length of PF_OutData::return_msg including the terminating zero.
enum { PF_MAX_EFFECT_MSG_LEN = 255 };
// PF_ParamDef::name adds one byte for the terminating zero, so a name may have 31 characters.
enum { PF_MAX_EFFECT_PARAM_NAME_LEN = 31 };

// num is signed and den unsigned, so a plain num / den turns -1 / 2 into 2147483647; convert to
// double first. den must not be zero.
struct PF_RationalScale {
    A_long num;
    A_u_long den;
};

// right and bottom lie just outside: left 10 and right 30 cover columns 10 to 29, a width of 20.
struct PF_LRect {
    A_long left, top, right, bottom;
};

struct PF_FixedPoint {
    PF_Fixed x, y;
};

// Holds doubles despite its name; A_FpShort is the float type.
struct A_FloatPoint {
    A_FpLong x, y;
};

// Effect kind passed at registration: the four characters 'eFKT'.
enum { PF_Kind_EFFECT = 0x65464B54 };
