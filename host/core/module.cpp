/*
 * Gives access to an effect's entry points, taken either from a shared library opened with dlopen
 * or from two function pointers passed in. handle_ tells the cases apart: while it is null,
 * entry() knows only "EffectMain" and the destructor has nothing to close. Failures are thrown as
 * exceptions that carry the path or name.
 */
#include "core/module.h"

#include <dlfcn.h>

#include <stdexcept>
#include <utility>

namespace pilo {

Module::Module(const std::string& path) : path_(path)
{
    // Drops any older error, so the text read after a failure belongs to this dlopen.
    dlerror();
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = dlerror();
        throw std::runtime_error("cannot load effect module '" + path + "': " + (why ? why : "unknown error"));
    }
    registration_ = reinterpret_cast<PF_PluginDataEntryFunction2Ptr>(FindSymbol("PluginDataEntryFunction2"));
}

Module::Module(PF_PluginDataEntryFunction2Ptr registration, PF_EffectMainPtr effect_main, std::string name)
    : path_(std::move(name)), registration_(registration), effect_main_(effect_main)
{
    if (!registration_ || !effect_main_)
        throw std::invalid_argument("effect '" + path_ + "' is missing an entry point");
}

Module::~Module()
{
    // Entry points obtained from the library must not be called after this, since their code may
    // be unmapped.
    if (handle_) dlclose(handle_);
}

void* Module::FindSymbol(const char* name) const
{
    dlerror();
    void* symbol = dlsym(handle_, name);
    if (!symbol) throw std::runtime_error("effect module '" + path_ + "' does not export " + name);
    return symbol;
}

PF_EffectMainPtr Module::entry(const std::string& name) const
{
    if (!handle_) {
        if (name == "EffectMain") return effect_main_;
        throw std::runtime_error("effect '" + path_ + "' has no entry point " + name);
    }
    return reinterpret_cast<PF_EffectMainPtr>(FindSymbol(name.c_str()));
}

}  // namespace pilo
