// pilo-render as a user and a pipeline meet it: exit statuses, messages, and what is left on disk.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <OpenImageIO/imageio.h>

#include "tool_runner.h"

namespace fs = std::filesystem;
using pilo::testing::FilesIn;
using pilo::testing::FreshFolder;
using pilo::testing::Limits;
using pilo::testing::RunTool;
using pilo::testing::ToolRun;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Every refusal: the status, one line naming what was wrong, and nothing written. One case a test, so
// CTest runs them side by side.
struct BadInput {
    std::vector<std::string> args;
    int exit;
    std::string message;         // a fragment of the first line of standard error
    std::set<std::string> left;  // files in the folder afterwards, besides the input image in.png
};

const BadInput kBadInputs[] = {
        // Nothing to do, and the command line's own form.
    {{}, 2, "pilo-render: nothing to do", {}},
    {{"--set", "Opacity=50"}, 2, "pilo-render: nothing to do", {}},
    {{"--bogus"}, 2, "pilo-render: unknown option or argument: --bogus", {}},
    {{"-W", "abc", "-o", "a.png"}, 2, "pilo-render: --width: 'abc' is not a whole number", {}},
    {{"-W", "0", "-o", "a.png"}, 2, "pilo-render: --width: '0' is outside 1..65535", {}},
    {{"--fps", "0", "--frames", "0-1", "-o", "f_%02d.png"}, 2, "pilo-render: --fps must be greater than 0", {}},
    {{"--fps", "nan", "-o", "a.png"}, 2, "pilo-render: --fps: 'nan' is not a finite number", {}},
    {{"--time", "inf", "-o", "a.png"}, 2, "pilo-render: --time: 'inf' is not a finite number", {}},
    {{"--time", "nan", "-o", "a.png"}, 2, "pilo-render: --time: 'nan' is not a finite number", {}},
    {{"--time", "1e8", "-o", "a.png"}, 2, "pilo-render: --time 1e8 is outside -3579139..3579139 seconds", {}},
    {{"--key", "Gradient Size@1e8=300", "-o", "a.png"}, 2, "is outside -3579139..3579139 seconds", {}},
    {{"--frames", "0-1", "--fps", "1e-300", "-o", "f_%02d.png"}, 2, "frame 1 at --fps 1e-300 is outside", {}},
    {{"--depth", "12", "-o", "a.png"}, 2, "pilo-render: --depth: '12' is not one of 8, 16, 32", {}},
    {{"--threads", "1024", "-o", "a.png"}, 2, "pilo-render: --threads: '1024' is outside 0..256", {}},
    {{"-o", "a.png", "--frames"}, 2, "pilo-render: --frames needs a value", {}},
    {{"--alpha", "inverted", "-o", "a.exr"}, 2, "pilo-render: --alpha: 'inverted' is not one of straight, premultiplied", {}},
        // Control values against what the effect declares.
    {{"--set", "Opacity=150", "-o", "a.png"}, 2, "pilo-render: 'Opacity=150' is outside 0..100", {}},
    {{"--set", "Start Opacity=300", "-o", "a.png"}, 2, "pilo-render: 'Start Opacity=300' is outside 0..100", {}},
    {{"--set", "Gradient Size=0", "-o", "a.png"}, 2, "pilo-render: 'Gradient Size=0' is outside 1..30000", {}},
    {{"--set", "Form Points=1000", "-o", "a.png"}, 2, "pilo-render: 'Form Points=1000' is outside 2..64", {}},
    {{"--set", "Form Aspect Ratio=0", "-o", "a.png"}, 2, "'Form Aspect Ratio=0' is outside 5..9999", {}},
    {{"--set", "Dither Seed=-1", "-o", "a.png"}, 2, "pilo-render: 'Dither Seed=-1' is outside 0..9999", {}},
    {{"--key", "Opacity@1=101", "-o", "a.png"}, 2, "pilo-render: 'Opacity@1=101' is outside 0..100", {}},
    {{"--edit", "Gradient Size=-5", "-o", "a.png"}, 2, "pilo-render: 'Gradient Size=-5' is outside 1..30000", {}},
    {{"--set", "Gradient Center=1e9,0", "-o", "a.png"}, 2, "'Gradient Center=1e9,0' is outside -32767..32767", {}},
    {{"--set", "Gradient Center=50%,x%", "-o", "a.png"}, 2, "'x%' is not a percentage", {}},
    {{"--set", "Blend Mode=5", "-o", "a.png"}, 2, "'Blend Mode': '5' is not a choice", {}},
    {{"--set", "Blend Mode=27", "-o", "a.png"}, 2, "'Blend Mode': '27' is not a choice", {}},
    {{"--set", "Start Color=#ff000080", "-o", "a.png"}, 2, "'Start Color' takes no alpha", {}},
    {{"--set", "Opacity=150", "--show-controls"}, 2, "'Opacity=150' is outside 0..100", {}},
        // Options that do not go together refuse before any file is written.
    {{"--frames", "0-1", "--overlay-json", "o.json", "-o", "a.png"}, 2, "frame number pattern", {}},
    {{"--overlay-json", "o.json", "--comp-zoom", "2"}, 2, "add --overlay comp", {}},
    {{"--overlay", "--show-controls"}, 2, "--overlay draws over the rendered frame", {}},
    {{"--input", "in.png", "-W", "20", "-o", "a.png"}, 2, "'in.png' is 16x8 and -W/-H ask for 20x8: add --resize", {}},
    {{"--resize", "-o", "a.png"}, 2, "--resize requires --input", {}},
    {{"--tile", "8", "--legacy-render", "-o", "a.png"}, 2, "excludes --legacy-render", {}},
    {{"-o", "a.jpg"}, 1, "pilo-render: cannot write 'a.jpg': the name must end in .png, .exr, .tif", {}},
    {{"--depth", "32", "-o", "a.png"}, 1, "PNG holds 8 or 16 bits per channel", {}},
    {{"--input", "missing.png", "-o", "a.png"}, 1, "pilo-render: cannot read image 'missing.png'", {}},
};

// Shown as the command line.
void PrintTo(const BadInput& c, std::ostream* out)
{
    *out << "pilo-render";
    for (const auto& arg : c.args) *out << " '" << arg << "'";
}

class BadInputTest : public ::testing::TestWithParam<BadInput> {};

TEST_P(BadInputTest, IsRefusedWithoutWritingAnything)
{
    const BadInput& c = GetParam();
    const fs::path folder = FreshFolder("bad");
    {
        OIIO::ImageSpec spec(16, 8, 4, OIIO::TypeDesc::UINT8);
        auto out = OIIO::ImageOutput::create("in.png");
        std::vector<unsigned char> pixels(16 * 8 * 4, 200);
        ASSERT_TRUE(out->open((folder / "in.png").string(), spec) &&
                    out->write_image(OIIO::TypeDesc::UINT8, pixels.data()) && out->close());
    }
    const ToolRun run = RunTool(folder, c.args);
    EXPECT_EQ(run.exit, c.exit) << run.err;
    const std::string first_line = run.err.substr(0, run.err.find('\n'));
    EXPECT_NE(first_line.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(first_line.rfind("pilo-render: ", 0), 0u) << run.err;
    if (first_line.find("nothing to do") != std::string::npos) {
        EXPECT_NE(run.err.find("usage: pilo-render"), std::string::npos);
    }
    std::set<std::string> left = FilesIn(folder);
    std::set<std::string> expected = c.left;
    expected.insert("in.png");
    EXPECT_EQ(left, expected);
    fs::remove_all(folder);
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(PiloRender, BadInputTest, ::testing::ValuesIn(kBadInputs),
                         [](const ::testing::TestParamInfo<BadInput>& info) {
                             return "case" + std::to_string(info.index);
                         });

namespace {

// A frame big enough that no format fits it in 1 KB.
const std::vector<std::string> kBusyFrame = {"-W", "64", "-H", "64", "--set", "Gradient Geometry=Ellipse",
                                             "--set", "Gradient Size=20", "--set", "Repeat Mode=Mirror"};

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more)
{
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

}  // namespace

// A file that cannot be written whole is not written at all: a full device behind a symbolic link, a
// folder that takes no new files, a file-size limit cutting the write short; at every format and for JSON.
TEST(PiloRenderTest, FailedWritesLeaveNothingAndSaySo)
{
    struct Where {
        const char* what;
        const char* reason;
    };
    for (const std::string name : {"x.png", "x.exr", "x.tif", "x16.png", "x8.tif", "x.json"}) {
        const bool json = name == "x.json";
        const std::vector<std::string> write =
            json ? std::vector<std::string>{"--overlay-json"} : std::vector<std::string>{"-o"};
        const std::vector<std::string> depth = name == "x.exr" || name == "x.tif" ? std::vector<std::string>{"--depth", "32"}
                                               : name == "x16.png"               ? std::vector<std::string>{"--depth", "16"}
                                                                                 : std::vector<std::string>{};
        const std::vector<std::string> base = With(kBusyFrame, depth);
        {
            SCOPED_TRACE(name + " to /dev/full through a symbolic link");
            const fs::path folder = FreshFolder("full");
            fs::create_symlink("/dev/full", folder / name);
            const ToolRun run = RunTool(folder, With(base, With(write, {name})));
            EXPECT_EQ(run.exit, 1);
            EXPECT_EQ(run.err, "pilo-render: cannot write '" + name + "': No space left on device\n");
            EXPECT_EQ(FilesIn(folder), std::set<std::string>{name});
            EXPECT_TRUE(fs::is_symlink(folder / name));
            fs::remove_all(folder);
        }
        {
            SCOPED_TRACE(name + " under a file-size limit");
            const fs::path folder = FreshFolder("limit");
            const ToolRun run = RunTool(folder, With(base, With(write, {name})), Limits{.file_size = 1024});
            EXPECT_EQ(run.exit, 1);
            EXPECT_EQ(run.err.rfind("pilo-render: cannot write '" + name + "': File too large", 0), 0u) << run.err;
            EXPECT_EQ(FilesIn(folder), std::set<std::string>{});
            fs::remove_all(folder);
        }
        {
            SCOPED_TRACE(name + " into a folder that takes no new files");
            const fs::path folder = FreshFolder("readonly");
            fs::create_directory(folder / "ro");
            fs::permissions(folder / "ro", fs::perms::owner_read | fs::perms::owner_exec);
            // Permissions do not stop the superuser; a folder of the kernel's own takes no files from anyone.
            const std::string target = ::access((folder / "ro").c_str(), W_OK) == 0 ? "/sys/" + name : "ro/" + name;
            const ToolRun run = RunTool(folder, With(base, With(write, {target})));
            EXPECT_EQ(run.exit, 1);
            EXPECT_EQ(run.err.rfind("pilo-render: cannot write '" + target + "': ", 0), 0u) << run.err;
            EXPECT_EQ(FilesIn(folder), std::set<std::string>{});
            EXPECT_FALSE(fs::exists("/sys/" + name));
            fs::permissions(folder / "ro", fs::perms::owner_all);
            fs::remove_all(folder);
        }
    }
}

// A listing cut short on its way to standard output is a failure, not a success with half a listing.
TEST(PiloRenderTest, ListingsThatCannotBeWrittenFail)
{
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--list-params"}, {"--list-params", "--json"}, {"--show-controls"}, {"--help"}}) {
        SCOPED_TRACE(args.front() + (args.size() > 1 ? " " + args.back() : ""));
        const fs::path folder = FreshFolder("listing");
        const ToolRun run = RunTool(folder, args, Limits{.file_size = 256});
        EXPECT_EQ(run.exit, 1);
        EXPECT_EQ(run.err, "pilo-render: cannot write to standard output: File too large\n");
        fs::remove_all(folder);
    }
}

// A sequence stops at the first frame that cannot be written and says which; earlier frames stay whole.
TEST(PiloRenderTest, SequenceStopsAtTheFirstFailedFrame)
{
    const fs::path folder = FreshFolder("sequence");
    fs::create_directory(folder / "seq");
    fs::create_symlink("/dev/full", folder / "seq" / "f_0003.png");
    const ToolRun run = RunTool(folder, With(kBusyFrame, {"--frames", "1-6", "-o", "seq/f_####.png"}));
    EXPECT_EQ(run.exit, 1);
    EXPECT_EQ(run.err, "pilo-render: cannot write 'seq/f_0003.png': No space left on device (frame 3; frames 1-2 "
                       "are written)\n");
    EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"seq/f_0001.png", "seq/f_0002.png", "seq/f_0003.png"}));
    for (const char* frame : {"seq/f_0001.png", "seq/f_0002.png"}) {
        auto input = OIIO::ImageInput::open((folder / frame).string());
        ASSERT_TRUE(input) << frame;
        std::vector<unsigned char> pixels(64 * 64 * 4);
        EXPECT_TRUE(input->read_image(0, 0, 0, 4, OIIO::TypeDesc::UINT8, pixels.data())) << frame;
    }
    fs::remove_all(folder);
}

// A frame that cannot fit in memory is refused before anything is allocated, with what it needs and has.
TEST(PiloRenderTest, FramesBeyondMemoryAreRefusedBeforeAllocating)
{
    const fs::path folder = FreshFolder("memory");
    ToolRun run = RunTool(folder, {"-W", "65535", "-H", "65535", "--depth", "32", "-o", "huge.exr"});
    EXPECT_EQ(run.exit, 1);
    EXPECT_NE(run.err.find("pilo-render: a 65535x65535 frame at 32 bits needs about "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("--downsample"), std::string::npos) << run.err;
    // Under an address-space limit (sanitizers reserve more than any such limit allows).
    if (!kSanitized) {
        run = RunTool(folder, {"-W", "8000", "-H", "8000", "--depth", "32", "-o", "big.exr"},
                      Limits{.address_space = 1536L << 20});
        EXPECT_EQ(run.exit, 1);
        EXPECT_NE(run.err.find("needs about"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("(ulimit -v)"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("--downsample "), std::string::npos) << run.err;
    }
    EXPECT_EQ(FilesIn(folder), std::set<std::string>{});
    fs::remove_all(folder);
}

// Frame numbers in names, with or without --frames; '#' pads like %0Nd.
TEST(PiloRenderTest, FramePatterns)
{
    const fs::path folder = FreshFolder("patterns");
    EXPECT_EQ(RunTool(folder, {"-W", "8", "-H", "8", "-o", "a_%04d.png", "--time", "1.5"}).exit, 0);
    EXPECT_EQ(RunTool(folder, {"-W", "8", "-H", "8", "-o", "b_####.png", "--frames", "9-10"}).exit, 0);
    EXPECT_EQ(RunTool(folder, {"-W", "8", "-H", "8", "-o", "c_##.tif", "--fps", "10", "--time", "2"}).exit, 0);
    EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"a_0037.png", "b_0009.png", "b_0010.png", "c_20.tif"}));
    fs::remove_all(folder);
}

namespace {

// The value of one control in --show-controls --json, as its JSON text.
std::string ShownValue(const std::string& json, const std::string& name)
{
    const auto at = json.find("\"name\": \"" + name + "\"");
    if (at == std::string::npos) return "";
    const auto value = json.find("\"value\": ", at) + 9;
    return json.substr(value, json.find(", \"enabled\"", value) - value);
}

// The first pixel of an image as 8-bit RGBA.
std::vector<int> FirstPixel(const fs::path& path)
{
    auto input = OIIO::ImageInput::open(path.string());
    if (!input) return {};
    std::vector<unsigned char> pixels(static_cast<size_t>(input->spec().image_pixels()) * 4);
    input->read_image(0, 0, 0, 4, OIIO::TypeDesc::UINT8, pixels.data());
    return {pixels[0], pixels[1], pixels[2], pixels[3]};
}

}  // namespace

// Controls change in command-line order, points take percentages, and a --set the render ignores is named.
TEST(PiloRenderTest, ControlsApplyInOrderAndSayWhatTheyIgnore)
{
    const fs::path folder = FreshFolder("controls");
    const std::vector<std::string> size{"-W", "200", "-H", "100", "--show-controls", "--json"};
    // Switching to two points places the end from the size in force at that moment.
    const ToolRun before = RunTool(folder, With(size, {"--set", "Gradient Size=20", "--edit", "Coord Mode=Two Points"}));
    const ToolRun after = RunTool(folder, With(size, {"--edit", "Coord Mode=Two Points", "--set", "Gradient Size=20"}));
    ASSERT_EQ(before.exit, 0) << before.err;
    ASSERT_EQ(after.exit, 0) << after.err;
    EXPECT_NE(ShownValue(before.out, "Gradient End"), ShownValue(after.out, "Gradient End"));
    // Either way the size no longer places the gradient, and the user hears of it.
    for (const ToolRun* run : {&before, &after})
        EXPECT_EQ(run->err, "pilo-render: warning: --set 'Gradient Size=20': 'Gradient Size' is hidden with these "
                            "settings, so its value may not show\n");

    const ToolRun percent = RunTool(folder, With(size, {"--set", "Gradient Center=25%,75%"}));
    EXPECT_EQ(ShownValue(percent.out, "Gradient Center"), "[50, 75]");
    const ToolRun pixels = RunTool(folder, With(size, {"--set", "Gradient Center=25,75"}));
    EXPECT_EQ(ShownValue(pixels.out, "Gradient Center"), "[25, 75]");

    const ToolRun hidden = RunTool(folder, With(size, {"--set", "Gradient Start=1,2"}));
    EXPECT_EQ(hidden.exit, 0);
    EXPECT_NE(hidden.err.find("'Gradient Start' is hidden"), std::string::npos) << hidden.err;
    fs::remove_all(folder);
}

// What a newcomer and a pipeline see: a visible first frame, versions, help, units, thread counts.
TEST(PiloRenderTest, FirstUse)
{
    const fs::path folder = FreshFolder("first");
    // The default layer is opaque black, so the gradient shows; '#00000000' asks for a transparent layer.
    ASSERT_EQ(RunTool(folder, {"-W", "8", "-H", "8", "-o", "solid.png"}).exit, 0);
    ASSERT_EQ(RunTool(folder, {"-W", "8", "-H", "8", "--fill", "#00000000", "-o", "clear.png"}).exit, 0);
    EXPECT_EQ(FirstPixel(folder / "solid.png")[3], 255);
    EXPECT_EQ(FirstPixel(folder / "clear.png"), (std::vector<int>{0, 0, 0, 0}));

    // An input image keeps its size unless the resize is asked for.
    ASSERT_EQ(RunTool(folder, {"--input", "solid.png", "-W", "8", "-o", "same.png"}).exit, 0);
    ASSERT_EQ(RunTool(folder, {"--input", "solid.png", "-W", "4", "--resize", "-o", "half.png"}).exit, 0);
    EXPECT_EQ(OIIO::ImageInput::open((folder / "half.png").string())->spec().width, 4);

    const ToolRun version = RunTool(folder, {"--version"});
    EXPECT_EQ(version.exit, 0);
    EXPECT_EQ(version.out.rfind("pilo-render 1.", 0), 0u) << version.out;
    EXPECT_NE(version.out.find("\nPilo Gradient 1."), std::string::npos) << version.out;

    const ToolRun help = RunTool(folder, {"--help"});
    EXPECT_EQ(help.exit, 0);
    for (const char* part : {"Examples:", "Exit status", "--set", "--alpha", "--resize", "x%,y%"})
        EXPECT_NE(help.out.find(part), std::string::npos) << part;

    // Every default says its unit; point defaults are percentages of the layer.
    const ToolRun list = RunTool(folder, {"--list-params", "--json"});
    EXPECT_NE(list.out.find("\"name\": \"Gradient Center\", \"default\": [50, 50], \"unit\": \"percent\""),
              std::string::npos) << list.out.substr(0, 400);
    EXPECT_NE(list.out.find("\"name\": \"Gradient Rotation\", \"default\": 180, \"unit\": \"degrees\""),
              std::string::npos);

    // Thread counts beyond the machine's run on the machine's, without a word from the thread library.
    const ToolRun threads = RunTool(folder, {"-W", "64", "-H", "64", "--threads", "256", "-o", "t.png"});
    EXPECT_EQ(threads.exit, 0);
    EXPECT_EQ(threads.err, "");
    fs::remove_all(folder);
}
