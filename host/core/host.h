// The reference host: loads the effect module, owns its parameters and suites, and sends it commands.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/balance_sheet.h"
#include "core/fault_injector.h"
#include "core/gate.h"
#include "core/module.h"
#include "core/suite_registry.h"
#include "core/reference_table.h"
#include "core/param_store.h"
#include "core/pixel_iteration.h"

namespace pilo {

// What the effect told the host at registration.
struct Registration {
    PF_Err result = PF_Err_NONE;
    int calls = 0;
    std::string name, match_name, category, entry_point, support_url;
    A_long kind = 0, api_version = 0, api_sub_version = 0, reserved_info = 0;
};

// Parameter values handed with one command: PF_ParamDef copies and the pointer array over them.
struct ParamSnapshot {
    std::vector<PF_ParamDef> values;
    std::vector<PF_ParamDef*> pointers;
    PF_ParamDef** data() { return pointers.data(); }
};


class Host {
public:
    explicit Host(const std::string& module_path);
    // The effect given by its module (loaded by path or linked in); registration is called at once.
    explicit Host(std::shared_ptr<Module> module);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // A further instance of the effect this host has set up: the same module, a copy of what registration
    // and setup told the host (the parameter definitions and values among it) and of the instance settings;
    // its own suites, books, faults and iteration. No command is sent.
    std::unique_ptr<Host> NewInstance() const;

    // Calls the module's registration function; its result is kept in registration().
    PF_Err Register();
    const Registration& registration() const { return registration_; }

    // GLOBAL_SETUP then PARAMS_SETUP; the first failure is returned.
    PF_Err Setup();
    PF_OutFlags global_out_flags() const { return global_out_flags_; }
    PF_OutFlags2 global_out_flags2() const { return global_out_flags2_; }
    A_u_long effect_version() const { return effect_version_; }
    // Custom UI registered at setup, if any.
    const PF_CustomUIInfo* custom_ui() const { return has_custom_ui_ ? &custom_ui_ : nullptr; }

    ParamStore& params() { return params_; }
    const ParamStore& params() const { return params_; }
    BalanceSheet& balance() { return balance_; }
    FaultInjector& faults() { return faults_; }
    SuiteRegistry& suites() { return suites_; }
    // Effect and stream references handed out by the AEGP suites.
    ReferenceTable& references() { return references_; }
    SPBasicSuite* basic_suite() { return &basic_; }
    // How the effect names this host in its calls back.
    PF_ProgPtr effect_ref() const { return reinterpret_cast<PF_ProgPtr>(const_cast<Host*>(this)); }
    // How the iterate suites run pixel functions: thread count and progress.
    PixelIteration& iteration() { return iteration_; }

    // Instance settings that shape PF_InData.
    void SetLayerSize(A_long width, A_long height);
    A_long width() const { return width_; }
    A_long height() const { return height_; }
    // Time in seconds, held as ticks of the time scale.
    void SetTime(double seconds);
    void SetTimeTicks(A_long current_time, A_long time_step, A_u_long time_scale);
    double time_seconds() const { return static_cast<double>(current_time_) / time_scale_; }
    void SetDownsample(PF_RationalScale x, PF_RationalScale y);
    // Width ÷ height of the layer's pixels as shown (4:3 for HDV's 1440x1080, 1:1 for square pixels).
    void SetPixelAspect(PF_RationalScale aspect) { pixel_aspect_ = aspect; }
    PF_RationalScale pixel_aspect() const { return pixel_aspect_; }
    void SetApplId(A_long appl_id) { appl_id_ = appl_id; }

    PF_InData MakeInData() const;
    // A parameter's value as handed to the effect: points scaled to the downsampled layer.
    PF_ParamDef DeliveredValue(int index, double seconds) const;
    ParamSnapshot Snapshot(double seconds) const;
    double TicksToSeconds(A_long ticks, A_u_long scale) const;

    // Lowest level: one call of the entry point with the records given.
    PF_Err Call(PF_Cmd cmd, PF_InData& in_data, PF_OutData& out_data, PF_ParamDef** params, PF_LayerDef* output,
                void* extra);
    // One command with fresh PF_InData and the parameter values at the current time.
    PF_Err Send(PF_Cmd cmd, PF_OutData& out_data, void* extra = nullptr, PF_LayerDef* output = nullptr);

    // Host-side bookkeeping for parameter checkouts (index by definition address).
    void NoteParamCheckout(PF_ParamDef* def, int index);
    bool NoteParamCheckin(PF_ParamDef* def);

    // Set by the interaction callbacks.
    void SetCustomUI(const PF_CustomUIInfo& info);

private:
    struct InstanceOf {
        const Host& set_up;
    };
    explicit Host(InstanceOf from);
    void ProvideSuites();

    std::shared_ptr<Module> module_;
    PF_EffectMainPtr entry_ = nullptr;
    Registration registration_;
    ParamStore params_;
    BalanceSheet balance_;
    FaultInjector faults_;
    SuiteRegistry suites_;
    ReferenceTable references_;
    PixelIteration iteration_;
    SPBasicSuite basic_{};
    PF_UtilCallbacks utils_{};

    A_long width_ = 1920, height_ = 1080;
    A_long current_time_ = 0, time_step_ = 25;
    A_u_long time_scale_ = 600;
    PF_RationalScale downsample_x_{1, 1}, downsample_y_{1, 1};
    PF_RationalScale pixel_aspect_{1, 1};
    A_long appl_id_ = 0x46584545;  // 'FXEE'
    PF_OutFlags global_out_flags_ = 0;
    PF_OutFlags2 global_out_flags2_ = 0;
    A_u_long effect_version_ = 0;
    PF_CustomUIInfo custom_ui_{};
    bool has_custom_ui_ = false;

    std::mutex checkout_mutex_;
    std::map<PF_ParamDef*, int> checkouts_;
};

}  // namespace pilo
