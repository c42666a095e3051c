// The suites the host implements, handed out by name and version through SPBasicSuite.
#pragma once

#include <map>
#include <string>
#include <utility>

#include "hostapi.h"

namespace pilo {

// Result of AcquireSuite for a suite the host does not have.
inline constexpr SPErr kSPSuiteNotFoundError = 0x53214664;

class SuiteRegistry {
public:
    void Register(const std::string& name, A_long version, const void* table);
    const void* Find(const std::string& name, A_long version) const;

private:
    std::map<std::pair<std::string, A_long>, const void*> tables_;
};

std::string SuiteKey(const std::string& name, A_long version);

}  // namespace pilo
