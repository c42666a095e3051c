// "PF ANSI Suite": formatted text into the host's message buffer.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/ansi_suite.h"

#include "core/gate.h"
#include "core/host.h"

namespace pilo {

namespace {

A_long AnsiSprintf(A_char* buffer, const A_char* format, ...)
{
    EnterCall("cb:ansi.sprintf");  // only a thrown fault stops it: there is no result to withhold
    va_list args;
    va_start(args, format);
    // The only buffer the effect formats into is return_msg.
    const int written = std::vsnprintf(buffer, PF_MAX_EFFECT_MSG_LEN + 1, format, args);
    va_end(args);
    return written;
}

A_char* AnsiStrcpy(A_char* dest, const A_char* src)
{
    EnterCall("cb:ansi.strcpy");
    // The only buffer the effect copies into is return_msg.
    std::snprintf(dest, PF_MAX_EFFECT_MSG_LEN + 1, "%s", src);
    return dest;
}

const PF_ANSICallbacksSuite1 kAnsiSuite = {AnsiSprintf, AnsiStrcpy};

}  // namespace

PF_UtilCallbacks MakeUtilCallbacks()
{
    PF_UtilCallbacks utils{};
    utils.ansi.strcpy = AnsiStrcpy;
    utils.ansi.sprintf = AnsiSprintf;
    return utils;
}

void RegisterBasicSuites(Host& host)
{
    host.suites().Register(kPFANSISuite, kPFANSISuiteVersion1, &kAnsiSuite);
}

}  // namespace pilo
