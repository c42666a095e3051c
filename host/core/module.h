// Loads the effect module by path and finds its two entry points.
#pragma once

#include <string>

#include "hostapi.h"

namespace pilo {

class Module {
public:
    explicit Module(const std::string& path);
    ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    const std::string& path() const { return path_; }
    PF_PluginDataEntryFunction2Ptr registration() const { return registration_; }
    PF_EffectMainPtr entry(const std::string& name) const;

private:
    void* FindSymbol(const char* name) const;

    std::string path_;
    void* handle_ = nullptr;
    PF_PluginDataEntryFunction2Ptr registration_ = nullptr;
};

}  // namespace pilo
