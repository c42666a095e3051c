// A whole host session from fuzz bytes: the bytes decode into a sequence of host actions (parameter values
// and keyframes with any bits, any command value, smart and plain renders with arbitrary request
// rectangles, depths, padded rows, downsampling and times, draw and other events in any window, user edits,
// failing host calls) sent to the
// loaded module through the reference host. After every action the balance sheet must be clean (every
// suite, checkout, reference and pre-render rectangle returned, guard bands intact, inputs unwritten);
// whenever no failure is armed, tiles must assemble to the whole frame bit for bit and the plain render must
// paint what the smart one does.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "base/controls.h"
#include "core/host.h"
#include "fuzz_values.h"
#include "interaction/interaction.h"
#include "overlay/overlay.h"
#include "render/renderer.h"
#include "session_target.h"

namespace {

using pilo::FaultMode;
using pilo::Host;
using pilo::PixelValue;
using pilo::Renderer;
using pilo::RenderOptions;
using pilo::World;

constexpr int kMaxActions = 24;

// Every site a command reaches, as the fault campaign records them, and whether the call hands something
// back (a suite, world, reference or checkout result) and so can also succeed without handing it.
struct Site {
    const char* name;
    bool hands_back;
};
const Site kSites[] = {
    {"alloc", false},
    {"suite:PF ANSI Suite", true},
    {"suite:PF Param Utils Suite", true},
    {"suite:AEGP PF Interface Suite", true},
    {"suite:AEGP Stream Suite", true},
    {"suite:AEGP Dynamic Stream Suite", true},
    {"suite:AEGP Effect Suite", true},
    {"suite:AEGP Keyframe Suite", true},
    {"suite:PF World Suite", true},
    {"suite:PF Iterate8 Suite", true},
    {"suite:PF iterate16 Suite", true},
    {"suite:PF iterateFloat Suite", true},
    {"cb:add_param", false},
    {"cb:register_ui", false},
    {"cb:checkout_param", false},
    {"cb:checkin_param", false},
    {"cb:PF_UpdateParamUI", false},
    {"cb:AEGP_GetNewEffectForEffect", true},
    {"cb:AEGP_GetNewEffectStreamByIndex", true},
    {"cb:AEGP_SetDynamicStreamFlag", false},
    {"cb:AEGP_GetStreamNumKFs", false},
    {"cb:AEGP_DisposeStream", false},
    {"cb:AEGP_DisposeEffect", false},
    {"cb:checkout_layer", true},
    {"cb:checkout_layer_pixels", true},
    {"cb:checkin_layer_pixels", false},
    {"cb:checkout_output", true},
    {"cb:PF_GetPixelFormat", false},
    {"cb:iterate", false},
    {"suite:PF Effect Custom UI Suite", true},
    {"suite:PF Effect Custom UI Overlay Theme Suite", true},
    {"suite:DRAWBOT Draw Suite", true},
    {"suite:DRAWBOT Supplier Suite", true},
    {"suite:DRAWBOT Path Suite", true},
    {"cb:PF_GetDrawingReference", true},
    {"cb:GetSupplier", true},
    {"cb:NewPath", true},
    {"cb:MoveTo", false},
    {"cb:LineTo", false},
    {"cb:Close", false},
    {"cb:PF_StrokePath", false},
    {"cb:ReleaseObject", false},
    {"cb:PF_FillVertex", false},
    {"cb:PF_GetPreferredVertexSize", false},
    {"cb:layer_to_comp", false},
    {"cb:source_to_frame", false},
};

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "host_session_fuzz: %s\n", what.c_str());
    std::abort();
}

class Session {
public:
    Session() : host_(PILO_MODULE_PATH), user_(host_)
    {
        // One thread: runs repeat exactly, and tiny frames do not pay for a pool (threads have a test of their own).
        host_.iteration().SetThreads(1);
    }

    void Run(FuzzedDataProvider& in)
    {
        Reset();
        for (int step = 0; step < kMaxActions && in.remaining_bytes() > 0; ++step) {
            const int action = in.ConsumeIntegralInRange<int>(0, 12);
            Act(action, in);
            if (!host_.balance().Clean())
                Fail("after action " + std::to_string(action) + " (step " + std::to_string(step) +
                     "), the balance sheet is not clean:\n" + host_.balance().Report());
        }
        host_.faults().Clear();
    }

private:
    void Reset()
    {
        host_.faults().Clear();
        armed_ = false;
        host_.SetLayerSize(16, 12);
        host_.SetDownsample({1, 1}, {1, 1});
        host_.SetTimeTicks(0, 25, 600);
        host_.SetApplId(0x46584545);
        if (host_.Setup() != PF_Err_NONE) Fail("setup failed without faults");
        host_.balance().Reset();
    }

    void Act(int action, FuzzedDataProvider& in)
    {
        switch (action) {
        case 0:
            SetValue(in, false);
            break;
        case 1:
            SetValue(in, true);
            break;
        case 2:
            AnyCommand(in);
            break;
        case 3:
            SmartRender(in);
            break;
        case 4:
            LegacyRender(in);
            break;
        case 5:
            TilesMatchFrame(in);
            break;
        case 6:
            UserEdit(in);
            break;
        case 7:
            ArmFault(in);
            break;
        case 8:
            host_.faults().Clear();
            armed_ = false;
            break;
        case 9:
            ChangeLayer(in);
            break;
        case 10:
            ChangeTime(in);
            break;
        case 11:
            Event(in);
            break;
        default:
            Send(in.ConsumeBool() ? PF_Cmd_UPDATE_PARAMS_UI : PF_Cmd_QUERY_DYNAMIC_FLAGS);
            break;
        }
    }

    // A control with a value, or nothing when the index has none.
    std::optional<int> ValuedIndex(FuzzedDataProvider& in)
    {
        const int index = in.ConsumeIntegralInRange<int>(PARAM_GEOMETRY, PARAM_COUNT - 1);
        if (!pilo::IsUserControl(host_.params().at(index).def.param_type)) return std::nullopt;
        return index;
    }

    // A stored value (static, or a keyframe at some time), as a project would hold it.
    void SetValue(FuzzedDataProvider& in, bool keyframe)
    {
        const auto index = ValuedIndex(in);
        if (!index) return;
        PF_ParamDef def = host_.params().at(*index).def;
        fuzz::FillValue(in, *index, def);
        if (keyframe && !(def.flags & PF_ParamFlag_CANNOT_TIME_VARY))
            host_.params().SetKeyframe(*index, in.ConsumeFloatingPointInRange<double>(-1.0, 3.0), def);
        else
            host_.params().SetValue(*index, def);
    }

    void UserEdit(FuzzedDataProvider& in)
    {
        if (in.ConsumeIntegralInRange<int>(0, 3) == 0) {
            user_.Press(PARAM_SWAP);
            return;
        }
        const auto index = ValuedIndex(in);
        if (!index) return;
        PF_ParamDef def = host_.params().at(*index).def;
        fuzz::FillValue(in, *index, def);
        user_.Edit(*index, def);
    }

    PF_Err Send(PF_Cmd cmd, void* extra = nullptr)
    {
        PF_OutData out{};
        return host_.Send(cmd, out, extra);
    }

    // Any command value: the ones that take records of their own get them, every other goes bare.
    void AnyCommand(FuzzedDataProvider& in)
    {
        const PF_Cmd cmd = in.ConsumeBool() ? in.ConsumeIntegralInRange<PF_Cmd>(0, PF_Cmd_NUM_CMDS + 1)
                                            : in.ConsumeIntegral<PF_Cmd>();
        switch (cmd) {
        case PF_Cmd_PARAMS_SETUP:
            // The host sets an instance up anew; one whose setup failed is not used.
            if (host_.Setup() != PF_Err_NONE || host_.params().size() != PARAM_COUNT) {
                host_.faults().Clear();
                armed_ = false;
                host_.balance().Reset();
                if (host_.Setup() != PF_Err_NONE) Fail("setup failed without faults");
                host_.balance().Reset();
            }
            return;
        case PF_Cmd_RENDER:
            LegacyRender(in);
            return;
        case PF_Cmd_SMART_PRE_RENDER:
        case PF_Cmd_SMART_RENDER:
            SmartRender(in);
            return;
        case PF_Cmd_EVENT:
            Event(in);
            return;
        case PF_Cmd_USER_CHANGED_PARAM: {
            PF_UserChangedParamExtra extra{in.ConsumeIntegralInRange<PF_ParamIndex>(-2, PARAM_COUNT + 2)};
            PF_InData in_data = host_.MakeInData();
            pilo::ParamSnapshot snap = host_.Snapshot(host_.time_seconds());
            for (PF_ParamDef& def : snap.values) def.uu.change_flags = PF_ChangeFlag_NONE;
            PF_OutData out{};
            host_.Call(cmd, in_data, out, snap.data(), nullptr, &extra);
            return;
        }
        default:
            Send(cmd);
            return;
        }
    }

    RenderOptions Options(FuzzedDataProvider& in)
    {
        RenderOptions options;
        static constexpr int kDepths[] = {8, 16, 32};
        options.depth = kDepths[in.ConsumeIntegralInRange<int>(0, 2)];
        options.row_padding = 4 * in.ConsumeIntegralInRange<A_long>(0, 3);
        if (in.ConsumeBool()) options.input_bounds = Rect(in);
        options.input_shrink_x = in.ConsumeIntegralInRange<A_long>(0, 2);
        options.input_shrink_y = in.ConsumeIntegralInRange<A_long>(0, 2);
        if (in.ConsumeBool()) options.current_time = fuzz::AnyLong(in, -1200, 1200);
        return options;
    }

    PF_LRect Rect(FuzzedDataProvider& in)
    {
        if (in.ConsumeIntegralInRange<int>(0, 7) == 0)
            return {in.ConsumeIntegral<A_long>(), in.ConsumeIntegral<A_long>(), in.ConsumeIntegral<A_long>(),
                    in.ConsumeIntegral<A_long>()};
        auto coordinate = [&] { return in.ConsumeIntegralInRange<A_long>(-8, 56); };
        return {coordinate(), coordinate(), coordinate(), coordinate()};
    }

    // The input layer at the current downsampled size, patterned from the bytes.
    World Layer(FuzzedDataProvider& in, int depth)
    {
        const pilo::LayerSize size = pilo::LayerSizeOf(host_);
        World layer(size.width, size.height, depth);
        const A_u_char seed = in.ConsumeIntegral<A_u_char>();
        for (A_long y = 0; y < size.height; ++y)
            for (A_long x = 0; x < size.width; ++x)
                layer.Set(x, y, PixelValue{((x * 3 + y + seed) % 5) / 4.0, ((x + seed) % 7) / 6.0, (y % 3) / 2.0,
                                           ((x * y + seed) % 4) / 3.0});
        return layer;
    }

    void SmartRender(FuzzedDataProvider& in)
    {
        const RenderOptions options = Options(in);
        const World layer = Layer(in, options.depth);
        Renderer(host_, layer, options).Smart(Rect(in));
    }

    void LegacyRender(FuzzedDataProvider& in)
    {
        const RenderOptions options = Options(in);
        const World layer = Layer(in, options.depth);
        Renderer(host_, layer, options).Legacy();
    }

    // Tiles of any size assemble to the whole frame, and the plain render paints the same frame.
    void TilesMatchFrame(FuzzedDataProvider& in)
    {
        if (armed_) return;  // failing calls change pictures on purpose
        RenderOptions options = Options(in);
        options.input_bounds.reset();
        options.input_shrink_x = options.input_shrink_y = 0;
        const World layer = Layer(in, options.depth);
        Renderer renderer(host_, layer, options);
        // At most 4 x 4 tiles of any size, so that a run stays short.
        const pilo::LayerSize size = renderer.layer_size();
        const A_long tile_w = in.ConsumeIntegralInRange<A_long>((size.width + 3) / 4, size.width);
        const A_long tile_h = in.ConsumeIntegralInRange<A_long>((size.height + 3) / 4, size.height);
        const World whole = renderer.Frame();
        if (!renderer.Tiled(tile_w, tile_h).SamePixels(whole))
            Fail("tiles of " + std::to_string(tile_w) + "x" + std::to_string(tile_h) + " differ from the frame at " +
                 std::to_string(options.depth) + " bpc");
        if (!renderer.Legacy().output.SamePixels(whole))
            Fail("the plain render differs from the smart render at " + std::to_string(options.depth) + " bpc");
    }

    // An event of any type in any window, the layer placed and the window zoomed anyhow.
    void Event(FuzzedDataProvider& in)
    {
        static constexpr PF_WindowType kWindows[] = {PF_Window_COMP, PF_Window_LAYER, PF_Window_EFFECT, PF_Window_NONE};
        pilo::OverlaySession session(host_, kWindows[in.ConsumeIntegralInRange<int>(0, 3)]);
        pilo::OverlayView view;
        view.layer_x = in.ConsumeFloatingPointInRange<double>(-1e4, 1e4);
        view.layer_y = in.ConsumeFloatingPointInRange<double>(-1e4, 1e4);
        view.layer_scale = in.ConsumeFloatingPointInRange<double>(1e-3, 50.0);
        view.zoom = in.ConsumeFloatingPointInRange<double>(1e-3, 50.0);
        view.pan_x = in.ConsumeFloatingPointInRange<double>(-1e4, 1e4);
        view.pan_y = in.ConsumeFloatingPointInRange<double>(-1e4, 1e4);
        session.SetView(view);
        // Any float the theme might report: the effect keeps the arrowhead at least 2 wide.
        uint32_t bits = in.ConsumeIntegral<uint32_t>();
        float vertex_size;
        std::memcpy(&vertex_size, &bits, sizeof vertex_size);
        session.SetVertexSize(in.ConsumeBool() ? in.ConsumeFloatingPointInRange<float>(-2.0f, 40.0f) : vertex_size);
        const PF_EventType type = in.ConsumeBool() ? PF_Event_DRAW : in.ConsumeIntegralInRange<PF_EventType>(-1, 12);
        // The overlay allocates nothing by the layer's size, so it also meets layers no frame here could have.
        const A_long width = host_.width(), height = host_.height();
        if (in.ConsumeIntegralInRange<int>(0, 3) == 0)
            host_.SetLayerSize(in.ConsumeIntegralInRange<A_long>(1, 0x7FFFFFFF), in.ConsumeIntegralInRange<A_long>(1, 0x7FFFFFFF));
        session.Send(type, in.ConsumeIntegral<PF_EventOutFlags>());
        host_.SetLayerSize(width, height);
    }

    void ArmFault(FuzzedDataProvider& in)
    {
        const Site& site = kSites[in.ConsumeIntegralInRange<size_t>(0, std::size(kSites) - 1)];
        const int nth = in.ConsumeIntegralInRange<int>(0, 40);
        const PF_Err code = in.ConsumeBool() ? PF_Err_OUT_OF_MEMORY : in.ConsumeIntegral<PF_Err>();
        const FaultMode mode = site.hands_back && in.ConsumeBool() ? FaultMode::NoResult : FaultMode::ErrorCode;
        host_.faults().ResetCounts();
        host_.faults().FailCall(site.name, nth, code, mode);
        armed_ = true;
    }

    void ChangeLayer(FuzzedDataProvider& in)
    {
        host_.SetLayerSize(in.ConsumeIntegralInRange<A_long>(1, 24), in.ConsumeIntegralInRange<A_long>(1, 24));
        auto scale = [&] {
            return PF_RationalScale{in.ConsumeIntegralInRange<A_long>(-1, 2), in.ConsumeIntegralInRange<A_u_long>(0, 4)};
        };
        host_.SetDownsample(scale(), scale());
        if (in.ConsumeIntegralInRange<int>(0, 3) == 0) host_.SetApplId(0x50724D72);  // 'PrMr'
    }

    void ChangeTime(FuzzedDataProvider& in)
    {
        const A_u_long scale = in.ConsumeBool() ? 600u : in.ConsumeIntegralInRange<A_u_long>(1, 0xFFFFFFFFu);
        host_.SetTimeTicks(fuzz::AnyLong(in, -6000, 6000), fuzz::AnyLong(in, -5, 100), scale);
    }

    Host host_;
    pilo::Interaction user_;
    bool armed_ = false;
};

}  // namespace

PILO_FUZZ_SESSION_TARGET(Session)
