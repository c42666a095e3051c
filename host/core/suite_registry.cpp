/*
 * Maps an exact pair of name and version to a suite table, with no fallback to another version.
 * Only the pointer is kept, so a table must outlive its use.
 */
#include "core/suite_registry.h"

namespace pilo {

void SuiteRegistry::Register(const std::string& name, A_long version, const void* table)
{
    // Registering the same pair again replaces the earlier pointer.
    tables_[{name, version}] = table;
}

const void* SuiteRegistry::Find(const std::string& name, A_long version) const
{
    auto it = tables_.find({name, version});
    return it == tables_.end() ? nullptr : it->second;
}

std::string SuiteKey(const std::string& name, A_long version)
{
    return name + " v" + std::to_string(version);
}

}  // namespace pilo
