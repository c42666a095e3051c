// Side-by-side comparison of the effect with cairo / pixman on a 3840 × 2160 frame.
//
// Each case renders the frame through the reference host (the loaded module, smart pre-render and
// render, the host's iterate suite) and draws the matching frame with the peer, alternating the two
// after a warm-up. The effect's time is the time spent inside the host's iterate suite, which is all of
// its per-pixel work; the whole smart render (the host making and copying 3840 × 2160 worlds included)
// is shown beside it. Prints a table of medians and, per case, a machine-readable line
//   RATIO <case> <effect ns/px> <peer ns/px> <effect/peer>
// plus the fixed costs per render (BuildGradInfo per interpolation space, the 8-bit flat-region tables)
// and the allocations per rendered pixel.
//
// Usage: compare [--runs N] [--case NAME]... [--size WxH] [--module PATH] [--versus PATH]
// --versus runs the effect cases against another build of the module instead of the peer (A/B lines).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "core/host.h"
#include "common/popups.h"
#include "host_controls.h"
#include "param_fixture.h"
#include "peer.h"
#include "render/pixel_workers.h"
#include "render/renderer.h"
#include "render/world.h"

// ---- Allocation counting. Exported from the program, so the loaded module's allocations come here too.

namespace {
std::atomic<uint64_t> g_allocations{0};
// Only what the effect's own callbacks allocate counts: the thread pool allocates on a thread's first task, which
// on a machine with many cores can fall in any run.
thread_local bool t_in_effect = false;

void* CountedAlloc(std::size_t size)
{
    if (t_in_effect) g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}

void* CountedAlignedAlloc(std::size_t size, std::align_val_t align)
{
    if (t_in_effect) g_allocations.fetch_add(1, std::memory_order_relaxed);
    const std::size_t a = static_cast<std::size_t>(align);
    return std::aligned_alloc(a, (size + a - 1) / a * a);
}

// Out of line, so the compiler does not pair an inlined free() with an inlined operator new.
[[gnu::noinline]] void CountedFree(void* p) noexcept
{
    std::free(p);
}
}  // namespace

void* operator new(std::size_t size)
{
    if (void* p = CountedAlloc(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    if (void* p = CountedAlloc(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return CountedAlloc(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return CountedAlloc(size); }
void* operator new(std::size_t size, std::align_val_t align)
{
    if (void* p = CountedAlignedAlloc(size, align)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align)
{
    if (void* p = CountedAlignedAlloc(size, align)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { CountedFree(p); }
void operator delete[](void* p) noexcept { CountedFree(p); }
void operator delete(void* p, std::size_t) noexcept { CountedFree(p); }
void operator delete[](void* p, std::size_t) noexcept { CountedFree(p); }
void operator delete(void* p, std::align_val_t) noexcept { CountedFree(p); }
void operator delete[](void* p, std::align_val_t) noexcept { CountedFree(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { CountedFree(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { CountedFree(p); }

namespace {

using Clock = std::chrono::steady_clock;
using pilo::bench::PeerFrame;

// The frame; --size changes it for quick profiling runs.
int g_width = 3840;
int g_height = 2160;
double g_pixels = double(g_width) * g_height;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// ---- The host's iterate suites, wrapped to time each call and count the allocations made during it.

struct IterationProbe {
    double seconds = 0;
    uint64_t allocations = 0;
    uint64_t pixels = 0;
};
IterationProbe g_probe;
const PF_Iterate8Suite2* g_iterate8 = nullptr;
const PF_iterate16Suite2* g_iterate16 = nullptr;
const PF_iterateFloatSuite1* g_iterate_float = nullptr;

// The effect's callbacks, called through these so that what they allocate is counted.
struct InEffect {
    InEffect() { t_in_effect = true; }
    ~InEffect() { t_in_effect = false; }
};
template <class Pixel>
struct PixelCall {
    void* refcon;
    PF_Err (*fn)(void*, A_long, A_long, Pixel*, Pixel*);
};
template <class Pixel>
PF_Err CountedPixel(void* refcon, A_long x, A_long y, Pixel* in, Pixel* out)
{
    const auto* call = static_cast<const PixelCall<Pixel>*>(refcon);
    InEffect in_effect;
    return call->fn(call->refcon, x, y, in, out);
}
struct GenericCall {
    void* refcon;
    PF_IterateGenericFunc fn;
};
PF_Err CountedGeneric(void* refcon, A_long thread, A_long i, A_long iterations)
{
    const auto* call = static_cast<const GenericCall*>(refcon);
    InEffect in_effect;
    return call->fn(call->refcon, thread, i, iterations);
}

template <class Suite, class Pixel>
PF_Err Probed(const Suite* suite, PF_InData* in_data, A_long base, A_long final, PF_EffectWorld* src,
              const PF_LRect* area, void* refcon, PF_Err (*pix_fn)(void*, A_long, A_long, Pixel*, Pixel*),
              PF_EffectWorld* dst)
{
    PixelCall<Pixel> call{refcon, pix_fn};
    const uint64_t allocations = g_allocations.load();
    const auto start = Clock::now();
    const PF_Err err = suite->iterate(in_data, base, final, src, area, &call, CountedPixel<Pixel>, dst);
    g_probe.seconds = Seconds(start);
    g_probe.allocations = g_allocations.load() - allocations;
    g_probe.pixels = dst ? uint64_t(dst->width) * uint64_t(dst->height) : 0;
    return err;
}

PF_Err Iterate8(PF_InData* in, A_long b, A_long f, PF_EffectWorld* s, const PF_LRect* a, void* r,
                PF_IteratePixel8Func fn, PF_EffectWorld* d)
{
    return Probed(g_iterate8, in, b, f, s, a, r, fn, d);
}
PF_Err Iterate16(PF_InData* in, A_long b, A_long f, PF_EffectWorld* s, const PF_LRect* a, void* r,
                 PF_IteratePixel16Func fn, PF_EffectWorld* d)
{
    return Probed(g_iterate16, in, b, f, s, a, r, fn, d);
}
PF_Err IterateFloat(PF_InData* in, A_long b, A_long f, PF_EffectWorld* s, const PF_LRect* a, void* r,
                    PF_IteratePixelFloatFunc fn, PF_EffectWorld* d)
{
    return Probed(g_iterate_float, in, b, f, s, a, r, fn, d);
}
// A block of rows at a time, at every depth: the calls paint the whole frame between them.
PF_Err IterateGeneric8(A_long iterations, void* refcon, PF_IterateGenericFunc fn)
{
    const uint64_t allocations = g_allocations.load();
    const auto start = Clock::now();
    GenericCall call{refcon, fn};
    const PF_Err err = g_iterate8->iterate_generic(iterations, &call, CountedGeneric);
    g_probe.seconds = Seconds(start);
    g_probe.allocations = g_allocations.load() - allocations;
    g_probe.pixels = iterations > 0 ? uint64_t(g_pixels) : 0;
    return err;
}
const PF_Iterate8Suite2 kProbed8 = {Iterate8, IterateGeneric8};
const PF_iterate16Suite2 kProbed16 = {Iterate16};
const PF_iterateFloatSuite1 kProbedFloat = {IterateFloat};

void ProbeIteration(pilo::Host& host)
{
    static bool probed = false;  // the suite tables are the same for every host
    if (probed) {
        auto& suites = host.suites();
        suites.Register(kPFIterate8Suite, kPFIterate8SuiteVersion2, &kProbed8);
        suites.Register(kPFIterate16Suite, kPFIterate16SuiteVersion2, &kProbed16);
        suites.Register(kPFIterateFloatSuite, kPFIterateFloatSuiteVersion1, &kProbedFloat);
        return;
    }
    probed = true;
    auto& suites = host.suites();
    g_iterate8 = static_cast<const PF_Iterate8Suite2*>(suites.Find(kPFIterate8Suite, kPFIterate8SuiteVersion2));
    g_iterate16 = static_cast<const PF_iterate16Suite2*>(suites.Find(kPFIterate16Suite, kPFIterate16SuiteVersion2));
    g_iterate_float =
        static_cast<const PF_iterateFloatSuite1*>(suites.Find(kPFIterateFloatSuite, kPFIterateFloatSuiteVersion1));
    if (!g_iterate8 || !g_iterate16 || !g_iterate_float) throw std::runtime_error("the host has no iterate suites");
    suites.Register(kPFIterate8Suite, kPFIterate8SuiteVersion2, &kProbed8);
    suites.Register(kPFIterate16Suite, kPFIterate16SuiteVersion2, &kProbed16);
    suites.Register(kPFIterateFloatSuite, kPFIterateFloatSuiteVersion1, &kProbedFloat);
}

// ---- Effect settings.

enum class Source { kImage, kTransparent };

struct EffectSetup {
    int geometry = GEOMETRY_LINEAR;
    double rotation = 45;
    int blend_mode = BLEND_MODE_NORMAL;
    double opacity = 100;
    int depth = 8;
    Source source = Source::kImage;
    int threads = 1;  // 0: all cores
    double size = 500;  // the gradient's length (Linear) or radius (Ellipse), for the peer too
};

// A 3840 × 2160 layer holding the peer's test image (opaque, so straight equals premultiplied).
pilo::World ImageLayer(int depth)
{
    PeerFrame image = pilo::bench::MakePeerFrame(g_width, g_height);
    pilo::bench::FillTestImage(image);
    pilo::World layer(g_width, g_height, 8);
    for (int y = 0; y < g_height; ++y) {
        const uint32_t* row = image.pixels.data() + size_t(y) * size_t(image.stride / 4);
        for (int x = 0; x < g_width; ++x) {
            const uint32_t p = row[x];
            layer.at<PF_Pixel>(x, y) = PF_Pixel{static_cast<A_u_char>(p >> 24), static_cast<A_u_char>(p >> 16),
                                                static_cast<A_u_char>(p >> 8), static_cast<A_u_char>(p)};
        }
    }
    return depth == 8 ? std::move(layer) : pilo::ConvertWorld(layer, depth);
}

struct EffectRun {
    double iterate_seconds;  // inside the host's iterate suite
    double render_seconds;   // both smart commands, the host's world handling included
    uint64_t allocations;    // during the iteration
};

class EffectRenderer {
public:
    EffectRenderer(pilo::Host& host, const EffectSetup& setup)
        : host_(host), setup_(setup), layer_(MakeLayer(setup))
    {
        HostControls c(host);
        c.SetPopup(PARAM_GEOMETRY, setup.geometry);
        c.SetPopup(PARAM_COORD_MODE, COORD_MODE_SIZE_ANGLE);
        c.SetAngle(PARAM_ROTATION, setup.rotation);
        c.SetFloat(PARAM_SIZE, setup.size);
        c.SetFloat(PARAM_ASPECT, 100);
        c.SetPopup(PARAM_REPEAT, REPEAT_CONSTANT);
        c.SetPopup(PARAM_BLEND_MODE, setup.blend_mode);
        c.SetFloat(PARAM_BLEND_OPACITY, setup.opacity);
    }
    EffectRun Run(int threads)
    {
        host_.iteration().SetThreads(threads);
        pilo::RenderOptions options;
        options.depth = setup_.depth;
        pilo::Renderer renderer(host_, layer_, options);
        g_probe = {};
        const auto start = Clock::now();
        pilo::SmartRenderResult result = renderer.SmartWhole();
        const double render = Seconds(start);
        if (result.render_err != PF_Err_NONE || !result.output || g_probe.pixels != uint64_t(g_pixels))
            throw std::runtime_error("the effect's render failed");
        return {g_probe.seconds, render, g_probe.allocations};
    }
    EffectRun Run() { return Run(setup_.threads); }

private:
    static pilo::World MakeLayer(const EffectSetup& setup)
    {
        if (setup.source == Source::kTransparent) return pilo::World(g_width, g_height, setup.depth);
        return ImageLayer(setup.depth);
    }
    pilo::Host& host_;
    EffectSetup setup_;
    pilo::World layer_;
};

// ---- One case: effect and peer alternated.

struct CaseResult {
    std::string name, peer_name;
    double effect_ns = 0, peer_ns = 0, render_ns = 0;
    double effect_min_ns = 0, peer_min_ns = 0;
    double paired = 0;  // median of effect/peer over runs next to each other in time
    uint64_t allocations = 0;
};

struct Options {
    int runs = 7;
    std::vector<std::string> cases;
    std::string module = PILO_MODULE_PATH;
    std::string versus;  // another build of the module, for A/B runs of the effect against itself
};

bool Wanted(const Options& o, const std::string& name)
{
    return o.cases.empty() || std::find(o.cases.begin(), o.cases.end(), name) != o.cases.end();
}

// effect() returns its run; peer() returns seconds.
CaseResult Alternate(const std::string& name, const std::string& peer_name, int runs,
                     const std::function<EffectRun()>& effect, const std::function<double()>& peer)
{
    effect();  // warm-up: caches, page tables, the thread pool
    peer();
    std::vector<double> e, p, whole;
    uint64_t allocations = 0;
    for (int i = 0; i < runs; ++i) {
        const EffectRun run = effect();
        e.push_back(run.iterate_seconds);
        whole.push_back(run.render_seconds);
        allocations += run.allocations;
        p.push_back(peer());
    }
    CaseResult r;
    r.name = name;
    r.peer_name = peer_name;
    r.effect_ns = Median(e) / g_pixels * 1e9;
    r.peer_ns = Median(p) / g_pixels * 1e9;
    r.render_ns = Median(whole) / g_pixels * 1e9;
    r.effect_min_ns = *std::min_element(e.begin(), e.end()) / g_pixels * 1e9;
    r.peer_min_ns = *std::min_element(p.begin(), p.end()) / g_pixels * 1e9;
    r.allocations = allocations;
    std::vector<double> ratios;
    for (size_t i = 0; i < e.size(); ++i) ratios.push_back(e[i] / p[i]);
    r.paired = Median(ratios);
    return r;
}

std::string CpuModel()
{
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
    return "unknown";
}

std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

// ---- Fixed costs per render: BuildGradInfo per interpolation space, the 8-bit flat-region tables.

constexpr int kFixedCostCalls = 201;

// Median time of kFixedCostCalls calls of call(), in microseconds; prepare() runs untimed before each.
template <class Prepare, class Call>
double MedianMicroseconds(Prepare&& prepare, Call&& call)
{
    std::vector<double> t;
    for (int i = 0; i < kFixedCostCalls; ++i) {
        prepare();
        const auto start = Clock::now();
        call();
        t.push_back(Seconds(start));
    }
    return Median(t) * 1e6;
}

struct FixedCost {
    const char* label;  // for the table
    std::string key;    // for the machine-readable line
    double us;
};

// A table of fixed costs under title, then one line "<line_key> <key> <µs>" per cost.
void PrintFixedCosts(const char* title, const char* line_key, const std::vector<FixedCost>& costs)
{
    std::printf("\n%s, fixed cost per render (median of %d calls):\n", title, kFixedCostCalls);
    for (const FixedCost& c : costs) std::printf("  %-11s %8.1f us\n", c.label, c.us);
    std::printf("\n");
    for (const FixedCost& c : costs) std::printf("%s %s %.1f\n", line_key, c.key.c_str(), c.us);
}

void ReportBuildGradInfo()
{
    auto info = std::make_unique<GradInfo>();
    std::vector<FixedCost> costs;
    for (const PopupItem& space : kInterpolationItems) {
        ParamFixture f;
        f.SetPopup(PARAM_INTERPOLATION, space.value);
        f.SetColor(PARAM_START_COLOR, 250, 180, 20);
        f.SetColor(PARAM_END_COLOR, 20, 60, 200);
        const double us = MedianMicroseconds([&] { *info = GradInfo{}; },
                                             [&] { BuildGradInfo(&f.in_data, f.params, *info); });
        // "Linear RGB" is keyed linear-rgb.
        std::string key = space.text;
        for (char& ch : key) ch = ch == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        costs.push_back({space.text, key, us});
    }
    // Eight colour stops in OkLCh: seven segments, each planned from its own two colours.
    ParamFixture f;
    f.SetPopup(PARAM_INTERPOLATION, INTERP_OKLCH);
    f.SetColor(PARAM_START_COLOR, 250, 180, 20);
    f.SetColor(PARAM_END_COLOR, 20, 60, 200);
    f.SetSlider(PARAM_STOP_COUNT, 8);
    for (int k = kFirstInnerStop; k <= kLastInnerStop; ++k) {
        f.SetColor(StopColorParam(k), static_cast<A_u_char>(40 * k), static_cast<A_u_char>(255 - 30 * k), 90);
        f.SetFloat(StopPositionParam(k), 100.0 * (k - 1) / 7);
    }
    costs.push_back({"OkLCh 8", "oklch-8-stops",
                     MedianMicroseconds([&] { *info = GradInfo{}; }, [&] { BuildGradInfo(&f.in_data, f.params, *info); })});
    PrintFixedCosts("BuildGradInfo", "BUILD", costs);
}

// The flat-region tables an 8-bit render with Constant repeat and a separable blend fills before its
// iteration (PrepareFlatRegions8): a fixed cost per render (per tile), outside the iterate suite's time.
void ReportFlatRegionTables()
{
    static const struct {
        int blend_mode;
        const char *label, *key;
    } kModes[] = {{BLEND_MODE_NORMAL, "Normal", "normal"}, {BLEND_MODE_SOFT_LIGHT, "Soft Light", "soft-light"}};
    std::vector<FixedCost> costs;
    for (const auto& mode : kModes) {
        ParamFixture f;
        f.SetPopup(PARAM_REPEAT, REPEAT_CONSTANT);
        f.SetPopup(PARAM_BLEND_MODE, mode.blend_mode);
        auto info = std::make_unique<GradInfo>();
        BuildGradInfo(&f.in_data, f.params, *info);
        costs.push_back({mode.label, mode.key, MedianMicroseconds([] {}, [&] { PrepareFlatRegions8(*info); })});
    }
    PrintFixedCosts("8-bit flat-region tables", "TABLES", costs);
}

Options ParseOptions(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc) {
            o.runs = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--case" && i + 1 < argc) {
            o.cases.push_back(argv[++i]);
        } else if (arg == "--size" && i + 1 < argc && std::sscanf(argv[i + 1], "%dx%d", &g_width, &g_height) == 2 &&
                   g_width > 0 && g_height > 0) {
            ++i;
            g_pixels = double(g_width) * g_height;
        } else if (arg == "--versus" && i + 1 < argc) {
            o.versus = argv[++i];
        } else if (arg == "--module" && i + 1 < argc) {
            o.module = argv[++i];
        } else {
            std::fprintf(stderr,
                         "usage: compare [--runs N] [--case NAME]... [--size WxH] [--module PATH] [--versus PATH]\n"
                         "cases: linear-over radial softlight linear-float linear-over-mt scaling\n"
                         "       linear-over-full radial-full softlight-full (no pixel beyond the gradient's ends)\n");
            std::exit(2);
        }
    }
    return o;
}

// What each case draws on the peer's side; the last stands for the effect itself on one thread.
enum class Peer { kLinearOver, kRadial, kSoftLight, kLinearFloat, kEffectOneThread };

struct Case {
    const char* name;
    EffectSetup effect;
    Peer peer;
    const char* peer_name;
};

// Linear cases point the axis at 45° (a diagonal); every case keeps the other controls at their defaults:
// white to black, size 500 around the layer's centre, Constant repeat (cairo's PAD), RGB, no dither.
// The "-full" cases stretch the gradient over the whole frame, so that no pixel lies beyond its ends.
constexpr double kFullLinear = 4400;  // longer than the frame's extent along the diagonal (4243)
constexpr double kFullRadius = 2250;  // farther than the frame's corners from its centre (2203)
const Case kCases[] = {
    {"linear-over", {GEOMETRY_LINEAR, 45, BLEND_MODE_NORMAL, 70, 8, Source::kImage, 1}, Peer::kLinearOver,
     "cairo linear, paint_with_alpha 0.7"},
    {"radial", {GEOMETRY_ELLIPSE, 0, BLEND_MODE_NORMAL, 100, 8, Source::kTransparent, 1}, Peer::kRadial,
     "cairo radial paint"},
    {"softlight", {GEOMETRY_LINEAR, 45, BLEND_MODE_SOFT_LIGHT, 100, 8, Source::kImage, 1}, Peer::kSoftLight,
     "cairo SOFT_LIGHT"},
    {"linear-float", {GEOMETRY_LINEAR, 45, BLEND_MODE_NORMAL, 100, 32, Source::kImage, 1}, Peer::kLinearFloat,
     "pixman linear, rgba_float"},
    {"linear-over-mt", {GEOMETRY_LINEAR, 45, BLEND_MODE_NORMAL, 70, 8, Source::kImage, 0}, Peer::kLinearOver,
     "cairo linear, 1 thread"},
    {"scaling", {GEOMETRY_LINEAR, 45, BLEND_MODE_NORMAL, 70, 8, Source::kImage, 0}, Peer::kEffectOneThread,
     "effect, 1 thread"},
    {"linear-over-full", {GEOMETRY_LINEAR, 45, BLEND_MODE_NORMAL, 70, 8, Source::kImage, 1, kFullLinear}, Peer::kLinearOver,
     "cairo linear, paint_with_alpha 0.7"},
    {"radial-full", {GEOMETRY_ELLIPSE, 0, BLEND_MODE_NORMAL, 100, 8, Source::kTransparent, 1, kFullRadius}, Peer::kRadial,
     "cairo radial paint"},
    {"softlight-full", {GEOMETRY_LINEAR, 45, BLEND_MODE_SOFT_LIGHT, 100, 8, Source::kImage, 1, kFullLinear}, Peer::kSoftLight,
     "cairo SOFT_LIGHT"},
};

// The peer's frames, kept from run to run; only the drawing is timed.
class PeerRenderer {
public:
    PeerRenderer() : image_(pilo::bench::MakePeerFrame(g_width, g_height)), frame_(image_)
    {
        pilo::bench::FillTestImage(image_);
    }
    double Run(Peer peer, double size)
    {
        switch (peer) {
        case Peer::kLinearOver:
            frame_.pixels = image_.pixels;
            return pilo::bench::PeerLinearOver(frame_, 45, 0.7, size);
        case Peer::kRadial:
            std::fill(frame_.pixels.begin(), frame_.pixels.end(), 0u);
            return pilo::bench::PeerRadial(frame_, size);
        case Peer::kSoftLight:
            frame_.pixels = image_.pixels;
            return pilo::bench::PeerSoftLight(frame_, 45, size);
        case Peer::kLinearFloat:
            return pilo::bench::PeerLinearFloat(float_frame_, g_width, g_height, 45, size);
        case Peer::kEffectOneThread:
            break;
        }
        return 0;
    }

private:
    PeerFrame image_, frame_;
    std::vector<float> float_frame_;
};

// The effect against another build of itself, case by case: "AB <case> <this ns/px> <other ns/px> <ratio>".
int RunVersus(pilo::Host& host, const Options& options)
{
    pilo::Host other(options.versus);
    other.SetLayerSize(g_width, g_height);
    if (other.Setup() != PF_Err_NONE) {
        std::fprintf(stderr, "the other module's setup failed\n");
        return 1;
    }
    ProbeIteration(other);
    for (const Case& c : kCases) {
        if (!Wanted(options, c.name) || c.peer == Peer::kEffectOneThread) continue;
        EffectRenderer a(host, c.effect);
        EffectRenderer b(other, c.effect);
        const CaseResult r = Alternate(c.name, "other build", options.runs, [&] { return a.Run(); },
                                       [&] { return b.Run().iterate_seconds; });
        std::printf("AB %s %.3f %.3f %.3f (paired %.3f)\n", c.name, r.effect_ns, r.peer_ns, r.effect_ns / r.peer_ns,
                    r.paired);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const Options options = ParseOptions(argc, argv);
    std::printf("machine: %s, %u cores; load average at start %s\n", CpuModel().c_str(),
                std::thread::hardware_concurrency(), LoadAverage().c_str());
    std::printf("frame %dx%d, %d alternating runs per case after one warm-up; medians\n", g_width, g_height,
                options.runs);

    pilo::Host host(options.module);
    host.SetLayerSize(g_width, g_height);
    if (host.Setup() != PF_Err_NONE) {
        std::fprintf(stderr, "the effect's setup failed\n");
        return 1;
    }
    ProbeIteration(host);

    if (!options.versus.empty()) return RunVersus(host, options);

    PeerRenderer peer;
    std::vector<CaseResult> results;
    for (const Case& c : kCases) {
        if (!Wanted(options, c.name)) continue;
        EffectRenderer effect(host, c.effect);
        if (c.peer == Peer::kEffectOneThread) {
            results.push_back(Alternate(c.name, c.peer_name, options.runs, [&] { return effect.Run(); },
                                        [&] { return effect.Run(1).iterate_seconds; }));
        } else {
            results.push_back(Alternate(c.name, c.peer_name, options.runs, [&] { return effect.Run(); },
                                        [&] { return peer.Run(c.peer, c.effect.size); }));
        }
    }

    std::printf("\n%-15s %12s %8s %10s %8s %7s %8s  %s\n", "case", "effect ns/px", "(best)", "peer ns/px", "(best)",
                "ratio", "(paired)", "peer");
    uint64_t allocations = 0;
    for (const CaseResult& r : results) {
        std::printf("%-15s %12.2f %8.2f %10.2f %8.2f %7.3f %8.3f  %s\n", r.name.c_str(), r.effect_ns, r.effect_min_ns,
                    r.peer_ns, r.peer_min_ns, r.effect_ns / r.peer_ns, r.paired, r.peer_name.c_str());
        allocations += r.allocations;
    }
    std::printf("\nwhole smart render, the host making and filling the %dx%d worlds included (ns/px):\n", g_width,
                g_height);
    for (const CaseResult& r : results) std::printf("  %-15s %8.2f\n", r.name.c_str(), r.render_ns);
    std::printf("\n");
    for (const CaseResult& r : results)
        std::printf("RATIO %s %.3f %.3f %.3f\n", r.name.c_str(), r.effect_ns, r.peer_ns, r.effect_ns / r.peer_ns);

    ReportBuildGradInfo();
    ReportFlatRegionTables();

    const double rendered = g_pixels * double(results.size()) * options.runs;
    std::printf("\nallocations during the iteration: %llu over %.0f rendered pixels = %.3g per pixel\n",
                static_cast<unsigned long long>(allocations), rendered, rendered > 0 ? allocations / rendered : 0.0);
    std::printf("ALLOCS_PER_PIXEL %.3g\n", rendered > 0 ? allocations / rendered : 0.0);
    std::printf("load average at end %s\n", LoadAverage().c_str());
    return 0;
}
