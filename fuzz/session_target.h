// libFuzzer's two entry points for a target whose state lives in one `Session` (a class with a
// `void Run(FuzzedDataProvider&)`): made once before fuzzing starts, so that modules it loads have their
// coverage counters known from the start, and handed every input.
#pragma once

#include <cstddef>
#include <cstdint>

#include <fuzzer/FuzzedDataProvider.h>

#define PILO_FUZZ_SESSION_TARGET(Session)                                        \
    namespace {                                                                  \
    Session* g_fuzz_session = nullptr;                                           \
    }                                                                            \
    extern "C" int LLVMFuzzerInitialize(int*, char***)                           \
    {                                                                            \
        g_fuzz_session = new Session();                                          \
        return 0;                                                                \
    }                                                                            \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)      \
    {                                                                            \
        FuzzedDataProvider in(data, size);                                       \
        g_fuzz_session->Run(in);                                                 \
        return 0;                                                                \
    }
