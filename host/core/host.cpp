/*
 * Takes one effect module through registration, setup and commands, building fresh input data and
 * parameter copies for each command sent. Construction fills in the suites and then registers the
 * effect; Setup comes next and gathers the global flags and parameters. While a command runs, the
 * effect calls back into the same object, which books the suites and parameters it takes and gives
 * back. Those calls find their host through the current host of the thread, set by Call and
 * Register.
 */
#include "core/host.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "common/version.h"
#include "core/ansi_suite.h"
#include "core/gate.h"
#include "core/roles.h"

namespace pilo {

namespace {

std::string Text(const A_u_char* s)
{
    return s ? reinterpret_cast<const char*>(s) : "";
}

PF_Err RegistrationCallback(PF_PluginDataPtr inPtr, const A_u_char* name, const A_u_char* match_name,
                            const A_u_char* category, const A_u_char* entry_point, A_long kind, A_long api_version,
                            A_long api_sub_version, A_long reserved, const A_u_char* support_url)
{
    auto* host = static_cast<Host*>(inPtr);
    // An injected code is only returned at the end, after the record is filled. A Throw fault
    // leaves from here, before the record changes.
    const HostCall call = EnterCall("cb:registration", *host);
    auto& reg = const_cast<Registration&>(host->registration());
    ++reg.calls;
    reg.name = Text(name);
    reg.match_name = Text(match_name);
    reg.category = Text(category);
    reg.entry_point = Text(entry_point);
    reg.support_url = Text(support_url);
    reg.kind = kind;
    reg.api_version = api_version;
    reg.api_sub_version = api_sub_version;
    reg.reserved_info = reserved;
    return call.Result();
}

SPErr AcquireSuite(const char* name, A_long version, const void** suite)
{
    if (suite) *suite = nullptr;
    if (!name || !suite) return kSPSuiteNotFoundError;
    const HostCall call = EnterCall("suite:", name);
    if (!call) return kSPSuiteNotFoundError;
    // A refused call leaves the table null and differs only in its answer: 0 in no-result mode,
    // otherwise the injected code, or not-found if that code is 0. WithholdSuite injects 1, so the
    // effect gets 1.
    if (call.Refused())
        return call.WithoutResult() ? 0 : (call.fault.code ? call.fault.code : kSPSuiteNotFoundError);
    const void* table = call.host->suites().Find(name, version);
    if (!table) return kSPSuiteNotFoundError;
    *suite = table;
    // Booked only once the table is handed out. ReleaseSuite must build the same key, or the two
    // entries will not cancel out.
    call.host->balance().Acquire(kSuite, SuiteKey(name, version));
    return 0;
}

// A release cannot be refused, so it is no fault site; it only balances the books.
SPErr ReleaseSuite(const char* name, A_long version)
{
    Host* host = CurrentHost();
    if (!host || !name) return kSPSuiteNotFoundError;
    try {
        host->balance().Release(kSuite, SuiteKey(name, version));
    } catch (...) {
        // The books are a check kept beside the work: out of memory for them, the release still succeeds
        // (the effect releases from destructors, where an exception would end the program).
    }
    return 0;
}

}  // namespace

Host::Host(const std::string& module_path) : Host(std::make_shared<Module>(module_path)) {}

Host::Host(std::shared_ptr<Module> module) : module_(std::move(module))
{
    if (!module_) throw std::invalid_argument("no effect module");
    entry_ = module_->entry("EffectMain");
    // Must come before Register, which hands the module basic_ with the function pointers filled
    // in here. A registration that returns an error code does not throw; the caller finds the code
    // in registration().
    ProvideSuites();
    Register();
}

Host::Host(InstanceOf from)
    : module_(from.set_up.module_),
      entry_(from.set_up.entry_),
      registration_(from.set_up.registration_),
      params_(from.set_up.params_),
      width_(from.set_up.width_),
      height_(from.set_up.height_),
      current_time_(from.set_up.current_time_),
      time_step_(from.set_up.time_step_),
      time_scale_(from.set_up.time_scale_),
      downsample_x_(from.set_up.downsample_x_),
      downsample_y_(from.set_up.downsample_y_),
      pixel_aspect_(from.set_up.pixel_aspect_),
      appl_id_(from.set_up.appl_id_),
      global_out_flags_(from.set_up.global_out_flags_),
      global_out_flags2_(from.set_up.global_out_flags2_),
      effect_version_(from.set_up.effect_version_),
      custom_ui_(from.set_up.custom_ui_),
      has_custom_ui_(from.set_up.has_custom_ui_)
{
    // Suite tables are registered per host, so the new one needs its own. Register is not called,
    // since its outcome and the entry point were copied above.
    ProvideSuites();
}

std::unique_ptr<Host> Host::NewInstance() const
{
    return std::unique_ptr<Host>(new Host(InstanceOf{*this}));
}

void Host::ProvideSuites()
{
    basic_.AcquireSuite = AcquireSuite;
    basic_.ReleaseSuite = ReleaseSuite;
    utils_ = MakeUtilCallbacks();
    RegisterBasicSuites(*this);
    RegisterRenderSuites(*this);
    RegisterInteractionSuites(*this);
    RegisterOverlaySuites(*this);
}

Host::~Host() = default;

PF_Err Host::Register()
{
    registration_ = Registration{};
    CurrentHostScope scope(this);
    registration_.result = module_->registration()(this, RegistrationCallback, &basic_, "Pilo Reference Host", "1.0");
    // The effect may name another entry point than the one looked up at construction. It is
    // fetched only after success, and an empty name keeps the current entry_.
    if (registration_.result == PF_Err_NONE && registration_.entry_point != "EffectMain" &&
        !registration_.entry_point.empty())
        entry_ = module_->entry(registration_.entry_point);
    return registration_.result;
}

PF_Err Host::Setup()
{
    // ParamStore::Add appends, so without this a second Setup would put the parameters after those
    // of the first.
    params_.Clear();
    has_custom_ui_ = false;
    PF_OutData out{};
    PF_Err err = Send(PF_Cmd_GLOBAL_SETUP, out);
    // On failure the previous flags and version stay, and PARAMS_SETUP is not sent.
    if (err != PF_Err_NONE) return err;
    global_out_flags_ = out.out_flags;
    global_out_flags2_ = out.out_flags2;
    effect_version_ = out.my_version;
    PF_OutData params_out{};
    return Send(PF_Cmd_PARAMS_SETUP, params_out);
}

void Host::SetLayerSize(A_long width, A_long height)
{
    if (width <= 0 || height <= 0) throw std::invalid_argument("layer size must be positive");
    width_ = width;
    height_ = height;
}

void Host::SetTime(double seconds)
{
    current_time_ = static_cast<A_long>(std::lround(seconds * time_scale_));
}

void Host::SetTimeTicks(A_long current_time, A_long time_step, A_u_long time_scale)
{
    if (time_scale == 0) throw std::invalid_argument("time scale must be positive");
    current_time_ = current_time;
    time_step_ = time_step;
    time_scale_ = time_scale;
}

void Host::SetDownsample(PF_RationalScale x, PF_RationalScale y)
{
    downsample_x_ = x;
    downsample_y_ = y;
}

double Host::TicksToSeconds(A_long ticks, A_u_long scale) const
{
    return scale ? static_cast<double>(ticks) / scale : 0.0;
}

PF_ParamDef Host::DeliveredValue(int index, double seconds) const
{
    PF_ParamDef value = params_.ValueAt(index, seconds);
    // Points reach the effect in the pixels of the downsampled layer.
    if (value.param_type == PF_Param_POINT) {
        // Rounds to the nearest integer, halves upwards: at 1/2, a value of 3 gives 1.5 and then
        // 2, while -3 gives -1. The clamp must precede the cast, because converting a double
        // outside the integer's range is undefined. A denominator below 1 counts as 1.
        auto scale = [](PF_Fixed v, const PF_RationalScale& s) {
            const double den = s.den < 1 ? 1.0 : static_cast<double>(s.den);
            return static_cast<PF_Fixed>(std::clamp(std::floor(v * (s.num / den) + 0.5), -2147483648.0, 2147483647.0));
        };
        value.u.td.x_value = scale(value.u.td.x_value, downsample_x_);
        value.u.td.y_value = scale(value.u.td.y_value, downsample_y_);
    }
    return value;
}

// The result points into this host (utils_, basic_) and must not outlive it. Width, height and
// extent describe the full layer; the downsample factors go beside them and are not applied here.
PF_InData Host::MakeInData() const
{
    PF_InData in{};
    in.inter = ParamCallbacks();
    in.utils = const_cast<PF_UtilCallbacks*>(&utils_);
    in.effect_ref = effect_ref();
    in.version_major = kApiVersionMajor;
    in.version_minor = kApiVersionMinor;
    in.appl_id = appl_id_;
    in.num_params = params_.size();
    in.current_time = current_time_;
    in.time_step = time_step_;
    in.local_time_step = time_step_;
    in.total_time = time_scale_ * 10;
    in.time_scale = time_scale_;
    in.width = width_;
    in.height = height_;
    in.extent_hint = PF_LRect{0, 0, width_, height_};
    in.downsample_x = downsample_x_;
    in.downsample_y = downsample_y_;
    in.pixel_aspect_ratio = pixel_aspect_;
    in.quality = 1;
    in.pica_basicP = const_cast<SPBasicSuite*>(&basic_);
    return in;
}

ParamSnapshot Host::Snapshot(double seconds) const
{
    ParamSnapshot snap;
    snap.values.resize(static_cast<size_t>(params_.size()));
    for (int i = 0; i < params_.size(); ++i) snap.values[static_cast<size_t>(i)] = DeliveredValue(i, seconds);
    // Addresses are taken only when values has its final size, as growing it would move the
    // elements. Moving a snapshot keeps them valid; a copy's pointers would still lead into the
    // original.
    for (auto& value : snap.values) snap.pointers.push_back(&value);
    return snap;
}

PF_Err Host::Call(PF_Cmd cmd, PF_InData& in_data, PF_OutData& out_data, PF_ParamDef** params, PF_LayerDef* output,
                  void* extra)
{
    // Without this, AcquireSuite could not tell which host it is called for and would answer
    // not-found.
    CurrentHostScope scope(this);
    return entry_(cmd, &in_data, &out_data, params, output, extra);
}

PF_Err Host::Send(PF_Cmd cmd, PF_OutData& out_data, void* extra, PF_LayerDef* output)
{
    PF_InData in = MakeInData();
    // A local copy: the effect may use these pointers only until Call returns, and what it writes
    // to the values does not reach params_.
    ParamSnapshot snap = Snapshot(time_seconds());
    return Call(cmd, in, out_data, snap.data(), output, extra);
}

void Host::NoteParamCheckout(PF_ParamDef* def, int index)
{
    std::lock_guard lock(checkout_mutex_);
    checkouts_[def] = index;
    balance_.Acquire(kParamCheckout, "param " + std::to_string(index));
}

bool Host::NoteParamCheckin(PF_ParamDef* def)
{
    std::lock_guard lock(checkout_mutex_);
    // A check-in brings only the address, so the map supplies the index the books are kept under.
    // Erasing the entry afterwards makes a second check-in of the same address a fault.
    auto it = checkouts_.find(def);
    if (it == checkouts_.end()) {
        balance_.Fault("checkin of a parameter that was not checked out");
        return false;
    }
    balance_.Release(kParamCheckout, "param " + std::to_string(it->second));
    checkouts_.erase(it);
    return true;
}

void Host::SetCustomUI(const PF_CustomUIInfo& info)
{
    custom_ui_ = info;
    has_custom_ui_ = true;
}

}  // namespace pilo
