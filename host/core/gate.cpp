/*
 * Keeps a pointer per thread to the host whose command is running, through which calls that bring
 * no Host find the injector to ask. Scopes save and restore it, so they may nest.
 */
#include "core/gate.h"

#include "core/host.h"

namespace pilo {

namespace {

thread_local Host* tl_current_host = nullptr;

}  // namespace

Host* CurrentHost()
{
    return tl_current_host;
}

CurrentHostScope::CurrentHostScope(Host* host) : previous_(tl_current_host)
{
    tl_current_host = host;
}

CurrentHostScope::~CurrentHostScope()
{
    tl_current_host = previous_;
}

HostCall EnterCall(std::string_view site, Host& host)
{
    return HostCall{&host, host.faults().Check(site)};
}

HostCall EnterCall(std::string_view site)
{
    Host* host = CurrentHost();
    return host ? EnterCall(site, *host) : HostCall{};
}

HostCall EnterCall(std::string_view site, std::string_view site_suffix)
{
    Host* host = CurrentHost();
    return host ? HostCall{host, host->faults().Check(site, site_suffix)} : HostCall{};
}

HostCall EnterCall(std::string_view site, PF_ProgPtr effect_ref)
{
    Host* host = CurrentHost();
    // The reference is compared as an address and not followed; one that names another host gives
    // an empty HostCall, with nothing counted.
    if (!host || !effect_ref || effect_ref != host->effect_ref()) return HostCall{};
    return EnterCall(site, *host);
}

}  // namespace pilo
