// Refusable allocation for the executables that test the effect.
//
// Linked into an executable built with exported symbols, these replacements of the non-throwing
// operator new are the ones the dlopen'd module binds to. While a host command runs on a thread, each
// such allocation first asks the host's FaultInjector at site "alloc", so a test can make the effect's
// n-th allocation fail. Memory still comes from the throwing operator new, so it pairs with the
// ordinary operator delete (and with AddressSanitizer's bookkeeping).
#include <cstddef>
#include <new>

#include "core/gate.h"

namespace {

bool RefuseAllocation()
{
    return pilo::EnterCall("alloc").Refused();
}

}  // namespace

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (RefuseAllocation()) return nullptr;
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    if (RefuseAllocation()) return nullptr;
    try {
        return ::operator new[](size);
    } catch (...) {
        return nullptr;
    }
}
