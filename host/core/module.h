// The effect module: loaded by path with its two entry points looked up, or given by those two entry points
// when the effect is linked into the program that hosts it.
#pragma once

#include <string>

#include "hostapi.h"

namespace pilo {

class Module {
public:
    explicit Module(const std::string& path);
    // An effect linked in: `name` only names it in messages; nothing is loaded or unloaded.
    Module(PF_PluginDataEntryFunction2Ptr registration, PF_EffectMainPtr effect_main, std::string name);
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
    PF_EffectMainPtr effect_main_ = nullptr;  // of a linked-in effect
};

}  // namespace pilo
