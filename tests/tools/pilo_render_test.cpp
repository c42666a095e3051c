// pilo-render as a user and a pipeline meet it: exit statuses, messages, and what is left on disk.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <OpenImageIO/imageio.h>
#include <nlohmann/json.hpp>

#include "tool_runner.h"

namespace fs = std::filesystem;
using pilo::testing::FilesIn;
using pilo::testing::FinishTool;
using pilo::testing::StartTool;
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
    std::set<std::string> left;  // files in the folder afterwards, besides the inputs (kInputs)
};

// Inputs in every case's folder: an image, an EXR holding only alpha, named pipes (one named as an image).
const std::set<std::string> kInputs = {"in.png", "alpha.exr", "fifo", "pipe.png"};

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
    {{"--pixel-aspect", "0:1", "-o", "a.png"}, 2, "pilo-render: --pixel-aspect: '0:1' is not a ratio N:D of whole numbers", {}},
    {{"--pixel-aspect", "1.5", "-o", "a.png"}, 2, "--pixel-aspect: '1.5' is not a ratio N:D", {}},
    {{"--pixel-aspect", "4:", "-o", "a.png"}, 2, "--pixel-aspect: '4:' is not a ratio N:D", {}},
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
    {{"--set", "Gradient Center=1e9,0", "-o", "a.png"}, 2,
     "'Gradient Center=1e9,0' is outside -32767.99998..32767.99998 pixels, what a point holds", {}},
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
    {{"-o", "a.jpg"}, 2, "pilo-render: cannot write 'a.jpg': the name must end in .png, .exr, .tif", {}},
    {{"-o", ".png"}, 2, "pilo-render: cannot write '.png': the name is only the extension .png; name the file", {}},
    {{"-o", "out/.EXR", "--depth", "32"}, 2, "cannot write 'out/.EXR': the name is only the extension .exr", {}},
        // A name that cannot take a file whole is refused, never opened (a pipe would block).
    {{"-o", "pipe.png"}, 1, "pilo-render: cannot write 'pipe.png': it is a named pipe, not a regular file", {}},
    {{"-W", "8", "-H", "8", "--overlay-json", "fifo"}, 1, "cannot write 'fifo': it is a named pipe, not a regular file", {}},
    {{"--depth", "32", "-o", "a.png"}, 2, "PNG holds 8 or 16 bits per channel", {}},
    {{"--input", "missing.png", "-o", "a.png"}, 1, "pilo-render: cannot read image 'missing.png'", {}},
        // NaN fails every range check, as infinity does.
    {{"-W", "8", "-H", "8", "--overlay", "comp", "--comp-zoom", "nan", "-o", "x.png"}, 2,
     "pilo-render: --comp-zoom: 'nan' is not a finite number", {}},
    {{"--overlay", "comp", "--comp-zoom", "-inf", "-o", "x.png"}, 2, "--comp-zoom: '-inf' is not a finite number", {}},
        // An empty name (an unset shell variable) is refused, never taken as no file.
    {{"-o", ""}, 2, "pilo-render: -o: the file name is empty", {}},
    {{"--overlay-json", ""}, 2, "pilo-render: --overlay-json: the file name is empty", {}},
    {{"--input", "", "-o", "a.png"}, 2, "pilo-render: --input: the file name is empty", {}},
    {{"--frames", "", "-o", "f_%02d.png"}, 2, "pilo-render: --frames expects 'A-B', got ''", {}},
        // Frame numbers: patterns only in the file's own name, numbers that fit.
    {{"--frames", "0-1", "-o", "v#1/shot.png"}, 2, "pattern such as %04d or #### in the file's name", {}},
    {{"--frames", "0-1234567890123456789", "-o", "f_%02d.png"}, 2, "frame numbers have at most 18 digits", {}},
    {{"--time", "3579139", "--fps", "1e300", "-o", "t_%04d.png"}, 2, "frame number 3.579139e+306 does not fit", {}},
        // Decimal numbers only, and the right word for what is wrong.
    {{"--time", "0x10", "-o", "a.png"}, 2, "pilo-render: --time: '0x10' is not a number", {}},
    {{"--set", "Opacity=0x1p4", "-o", "a.png"}, 2, "pilo-render: 'Opacity': '0x1p4' is not a number", {}},
    {{"--time", "1e309", "-o", "a.png"}, 2, "pilo-render: --time: '1e309' is out of range", {}},
    {{"--set", "Opacity=inf", "-o", "a.png"}, 2, "pilo-render: 'Opacity': 'inf' is not a finite number", {}},
    {{"--set", "Opacity=1e309", "-o", "a.png"}, 2, "pilo-render: 'Opacity': '1e309' is out of range", {}},
    {{"-W", "99999999999999999999", "-o", "a.png"}, 2, "--width: '99999999999999999999' is outside 1..65535", {}},
        // A value given after a control's keyframes would be lost.
    {{"--key", "Opacity@1=50", "--set", "Opacity=20", "-o", "a.png"}, 2, "'Opacity' has keyframes (--key)", {}},
    {{"--key", "Opacity@1=50", "--edit", "Opacity=20", "--show-controls"}, 2, "'Opacity' has keyframes", {}},
        // Inputs that are not images of colour.
    {{"--input", "/dev/zero", "-o", "a.png"}, 1, "cannot read image '/dev/zero': not a regular file", {}},
    {{"--input", "fifo", "-o", "a.png"}, 1, "cannot read image 'fifo': not a regular file", {}},
    {{"--input", ".", "-o", "a.png"}, 1, "cannot read image '.': it is a folder", {}},
    {{"--input", "alpha.exr", "-o", "a.png"}, 1, "image 'alpha.exr' has no colour channels (channels: A)", {}},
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
        OIIO::ImageSpec alpha_spec(4, 4, 1, OIIO::TypeDesc::FLOAT);
        alpha_spec.channelnames = {"A"};
        alpha_spec.alpha_channel = 0;
        auto alpha = OIIO::ImageOutput::create("alpha.exr");
        std::vector<float> coverage(16, 0.5f);
        ASSERT_TRUE(alpha->open((folder / "alpha.exr").string(), alpha_spec) &&
                    alpha->write_image(OIIO::TypeDesc::FLOAT, coverage.data()) && alpha->close());
        ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0644), 0);
        ASSERT_EQ(::mkfifo((folder / "pipe.png").c_str(), 0644), 0);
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
    expected.insert(kInputs.begin(), kInputs.end());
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

// A file that cannot be written whole is not written at all: a device behind a symbolic link (refused, never
// opened), a folder that takes no new files, a file-size limit cutting the write short; at every format and for
// JSON.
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
            EXPECT_EQ(run.err, "pilo-render: cannot write '" + name + "': it is a device, not a regular file\n");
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

// Where the name leads: a folder or a device is refused; a symbolic link is written through to a new name only in a
// folder that is there, and folders are made only along the path as typed, never where a link points.
TEST(PiloRenderTest, OutputGoesOnlyToAFileOrANewNameAlongThePathAsTyped)
{
    const fs::path outside = fs::temp_directory_path() / ("pilo_cli_nowhere_" + std::to_string(::getpid()));
    fs::remove_all(outside);
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links;  // name, where it points
        std::vector<std::string> folders;
        std::string output;
        int exit;
        std::string message;           // standard error, whole
        std::set<std::string> files;   // everything but folders afterwards
        std::vector<std::string> made; // folders that exist afterwards
    } cases[] = {
        {"a folder", {}, {"d.png"}, "d.png", 1, "pilo-render: cannot write 'd.png': it is a folder\n", {}, {"d.png"}},
        {"a device", {{"n.png", "/dev/null"}}, {}, "n.png", 1,
         "pilo-render: cannot write 'n.png': it is a device, not a regular file\n", {"n.png"}, {}},
        {"a link into a missing folder", {{"l.png", "missing/deeper/x.png"}}, {}, "l.png", 1,
         "pilo-render: cannot write 'l.png': it is a symbolic link to 'missing/deeper/x.png', whose folder does not "
         "exist\n", {"l.png"}, {}},
        {"a link out of the tree", {{"l.png", (outside / "dir" / "x.png").string()}}, {}, "l.png", 1,
         "pilo-render: cannot write 'l.png': it is a symbolic link to '" + (outside / "dir" / "x.png").string() +
             "', whose folder does not exist\n", {"l.png"}, {}},
        {"a folder on the way that is a link to nowhere", {{"gone", "elsewhere/dir"}}, {}, "gone/x.png", 1,
         "pilo-render: cannot write 'gone/x.png': cannot create the folder 'gone': 'gone' is a symbolic link to "
         "'elsewhere/dir', which does not exist\n", {"gone"}, {}},
        {"a link to a new name", {{"l.png", "real.png"}}, {}, "l.png", 0, "", {"l.png", "real.png"}, {}},
        {"folders to make", {}, {}, "new/deeper/x.png", 0, "", {"new/deeper/x.png"}, {"new/deeper"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = FreshFolder("where");
        for (const auto& [name, to] : c.links) fs::create_symlink(to, folder / name);
        for (const auto& name : c.folders) fs::create_directory(folder / name);
        const ToolRun run = RunTool(folder, {"-W", "8", "-H", "8", "-o", c.output});
        EXPECT_EQ(run.exit, c.exit);
        EXPECT_EQ(run.err.substr(0, c.message.size()), c.message);
        if (c.message.empty()) {
            EXPECT_EQ(run.err, "");
        }
        EXPECT_EQ(FilesIn(folder), c.files);
        for (const auto& name : c.made) EXPECT_TRUE(fs::is_directory(folder / name)) << name;
        EXPECT_FALSE(fs::exists(folder / "missing"));
        EXPECT_FALSE(fs::exists(folder / "elsewhere"));
        EXPECT_FALSE(fs::exists(outside));
        if (c.exit == 0) {
            EXPECT_TRUE(OIIO::ImageInput::open((folder / *c.files.rbegin()).string()));
        }
        fs::remove_all(folder);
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
    EXPECT_EQ(run.err, "pilo-render: cannot write 'seq/f_0003.png': it is a device, not a regular file (frame 3; "
                       "frames 1-2 are written)\n");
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

// What a render writes, by name: frame numbers with or without --frames ('#' pads like %0Nd) only in the
// file's own name, 64-bit frame numbers, the longest legal name, the centre of the widest layer.
TEST(PiloRenderTest, WritesWhatTheNamesSay)
{
    const std::string longest = std::string(250, 'n') + ".png";  // 254 bytes; the folder takes 255
    const struct {
        std::vector<std::string> args;
        std::set<std::string> files;
    } cases[] = {
        {{"-o", "a_%04d.png", "--time", "1.5"}, {"a_0037.png"}},
        {{"-o", "b_####.png", "--frames", "9-10"}, {"b_0009.png", "b_0010.png"}},
        {{"-o", "c_##.tif", "--fps", "10", "--time", "2"}, {"c_20.tif"}},
        {{"-o", "take#2/shot.png"}, {"take#2/shot.png"}},
        {{"-o", "v#1/f_%04d.png", "--frames", "0-2"}, {"v#1/f_0000.png", "v#1/f_0001.png", "v#1/f_0002.png"}},
        {{"-o", "%d/f_%d.png", "--time", "2"}, {"%d/f_50.png"}},
        {{"--time", "3579139", "--fps", "1e9", "-o", "t_%04d.png"}, {"t_3579139000000000.png"}},
        {{"--time", "-3579139", "--fps", "1e9", "-o", "t_%04d.png"}, {"t_-3579139000000000.png"}},
        {{"-o", longest}, {longest}},
        {{"-W", "65535", "-H", "2", "--set", "Gradient Center=50%,50%", "-o", "wide.png"}, {"wide.png"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        const fs::path folder = FreshFolder("names");
        const bool sized = std::find(c.args.begin(), c.args.end(), "-W") != c.args.end();
        const ToolRun run = RunTool(folder, sized ? c.args : With({"-W", "8", "-H", "8"}, c.args));
        EXPECT_EQ(run.exit, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(FilesIn(folder), c.files);
        fs::remove_all(folder);
    }
}

// A file being replaced keeps its permissions; a read-only one is left alone unless the user may write it
// anyway (the superuser), as the shell's '>' and cp treat it.
TEST(PiloRenderTest, ReplacedFilesKeepTheirPermissions)
{
    const fs::path folder = FreshFolder("modes");
    for (const fs::perms mode : {fs::perms::owner_read | fs::perms::owner_write,
                                 fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read}) {
        std::ofstream(folder / "x.png") << "old";
        fs::permissions(folder / "x.png", mode);
        const bool writable = ::access((folder / "x.png").c_str(), W_OK) == 0;
        const ToolRun run = RunTool(folder, {"-W", "8", "-H", "8", "-o", "x.png"});
        if (writable) {
            EXPECT_EQ(run.exit, 0) << run.err;
            EXPECT_EQ(fs::file_size(folder / "x.png") > 3, true);
        } else {
            EXPECT_EQ(run.exit, 1);
            EXPECT_EQ(run.err, "pilo-render: cannot write 'x.png': the file is read-only\n");
            EXPECT_EQ(fs::file_size(folder / "x.png"), 3u);
        }
        EXPECT_EQ(fs::status(folder / "x.png").permissions(), mode);
        EXPECT_EQ(FilesIn(folder), std::set<std::string>{"x.png"});
        fs::permissions(folder / "x.png", fs::perms::owner_all);
        fs::remove(folder / "x.png");
    }
    fs::remove_all(folder);
}

// A plain `ulimit -f` leaves SIGXFSZ at its default, which would kill the tool without a word.
TEST(PiloRenderTest, FileSizeLimitIsReportedNotFatal)
{
    const fs::path folder = FreshFolder("sigxfsz");
    const ToolRun run =
        RunTool(folder, With(kBusyFrame, {"-o", "x.png"}), Limits{.file_size = 1024, .sigxfsz_default = true});
    EXPECT_EQ(run.exit, 1);
    EXPECT_EQ(run.err.rfind("pilo-render: cannot write 'x.png': File too large", 0), 0u) << run.err;
    EXPECT_EQ(FilesIn(folder), std::set<std::string>{});
    fs::remove_all(folder);
}

// An interrupt while a frame is being written removes that frame's temporary file and ends the tool as the
// signal does; the frames written before stay whole. The tool is stopped the moment a temporary file
// appears, so the signal arrives while it exists.
TEST(PiloRenderTest, InterruptsRemoveTheFrameBeingWritten)
{
    for (const int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        const fs::path folder = FreshFolder("interrupt");
        fs::create_directory(folder / "seq");
        const int watch = ::inotify_init1(IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, (folder / "seq").c_str(), IN_CREATE), 0);
        const pid_t pid = StartTool(folder, {"-W", "1200", "-H", "900", "--depth", "16", "--frames", "1-6", "-o",
                                             "seq/f_####.tif", "--set", "Gradient Geometry=Ellipse"});
        bool caught = false;
        alignas(inotify_event) char events[4096];
        while (!caught) {
            const ssize_t n = ::read(watch, events, sizeof events);
            if (n <= 0) break;
            for (char* at = events; at < events + n && !caught;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                at += sizeof(inotify_event) + event->len;
                const std::string name = event->len ? event->name : "";
                if (name.rfind(".f_", 0) != 0 || name.rfind(".f_0001", 0) == 0) continue;
                ::kill(pid, SIGSTOP);
                caught = fs::exists(folder / "seq" / name);
                if (!caught) ::kill(pid, SIGCONT);  // written already: wait for the next frame's
            }
        }
        ::close(watch);
        ASSERT_TRUE(caught) << "no temporary file was seen while it existed";
        ::kill(pid, sig);
        ::kill(pid, SIGCONT);
        const ToolRun run = FinishTool(folder, pid);
        EXPECT_EQ(run.exit, 128 + sig) << run.err;
        const std::set<std::string> left = FilesIn(folder);
        ASSERT_FALSE(left.empty());
        for (const std::string& name : left) {
            EXPECT_EQ(name.rfind("seq/f_", 0), 0u) << name << " was left behind";
            auto input = OIIO::ImageInput::open((folder / name).string());
            ASSERT_TRUE(input) << name;
            std::vector<uint16_t> pixels(1200 * 900 * 4);
            EXPECT_TRUE(input->read_image(0, 0, 0, 4, OIIO::TypeDesc::UINT16, pixels.data())) << name;
        }
        fs::remove_all(folder);
    }
}

// A large input: the hint names a --downsample that works (the input is read whole at any downsampling),
// and an input too large to read at all is said to be so.
TEST(PiloRenderTest, MemoryHintForLargeInputsWorks)
{
    if (kSanitized) GTEST_SKIP() << "sanitizers reserve more than any address-space limit allows";
    const fs::path folder = FreshFolder("input_memory");
    {
        OIIO::ImageSpec spec(4000, 4000, 3, OIIO::TypeDesc::UINT8);
        spec.attribute("compression", "zip");
        spec.attribute("png:compressionLevel", 1);
        auto out = OIIO::ImageOutput::create("big.png");
        std::vector<unsigned char> pixels(4000u * 4000u * 3u, 90);
        ASSERT_TRUE(out->open((folder / "big.png").string(), spec) &&
                    out->write_image(OIIO::TypeDesc::UINT8, pixels.data()) && out->close());
    }
    const Limits limit{.address_space = 1100L << 20};
    const ToolRun refused = RunTool(folder, {"--input", "big.png", "-o", "out.png"}, limit);
    ASSERT_EQ(refused.exit, 1) << refused.err;
    const auto at = refused.err.find("e.g. with --downsample ");
    ASSERT_NE(at, std::string::npos) << refused.err;
    const std::string factor = refused.err.substr(at + 23, refused.err.find_first_not_of("0123456789", at + 23) - at - 23);
    const ToolRun hinted = RunTool(folder, {"--input", "big.png", "--downsample", factor, "-o", "out.png"}, limit);
    EXPECT_EQ(hinted.exit, 0) << "--downsample " << factor << ": " << hinted.err;

    const ToolRun hopeless = RunTool(folder, {"--input", "big.png", "-o", "out.png"}, Limits{.address_space = 450L << 20});
    EXPECT_EQ(hopeless.exit, 1);
    EXPECT_NE(hopeless.err.find("the input image alone takes about"), std::string::npos) << hopeless.err;
    fs::remove_all(folder);
}

namespace {

// The value of one control in --show-controls --json.
nlohmann::json ShownValue(const std::string& json, const std::string& name)
{
    for (const auto& control : nlohmann::json::parse(json))
        if (control.at("name") == name) return control.at("value");
    return nullptr;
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
    EXPECT_EQ(ShownValue(percent.out, "Gradient Center"), nlohmann::json::parse("[50, 75]"));
    const ToolRun pixels = RunTool(folder, With(size, {"--set", "Gradient Center=25,75"}));
    EXPECT_EQ(ShownValue(pixels.out, "Gradient Center"), nlohmann::json::parse("[25, 75]"));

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

    // The input layer and the 32 controls, then the colour stops' 21, in order; every default says its unit;
    // point defaults are percentages of the layer.
    const ToolRun list = RunTool(folder, {"--list-params", "--json"});
    const nlohmann::json params = nlohmann::json::parse(list.out);
    ASSERT_EQ(params.size(), 33u + 21u);
    for (size_t i = 0; i < params.size(); ++i) EXPECT_EQ(params[i].at("index"), i);
    EXPECT_EQ(params[0].at("type"), "layer");
    const auto param = [&](const std::string& name) {
        for (const auto& p : params)
            if (p.at("name") == name) return p;
        return nlohmann::json();
    };
    EXPECT_EQ(param("Gradient Center").at("default"), nlohmann::json::parse("[50, 50]"));
    EXPECT_EQ(param("Gradient Center").at("unit"), "percent");
    EXPECT_EQ(param("Gradient Rotation").at("default"), 180);
    EXPECT_EQ(param("Gradient Rotation").at("unit"), "degrees");
    EXPECT_EQ(param("Opacity").at("valid"), nlohmann::json::parse("[0, 100]"));
    EXPECT_EQ(param("Interpolation").at("choices"),
              nlohmann::json::parse(R"(["RGB", "Linear RGB", "Lab", "HCL", "HSV CW", "HSV CCW", "Oklab", "OkLCh"])"));

    // Thread counts beyond the machine's run on the machine's, without a word from the thread library.
    const ToolRun threads = RunTool(folder, {"-W", "64", "-H", "64", "--threads", "256", "-o", "t.png"});
    EXPECT_EQ(threads.exit, 0);
    EXPECT_EQ(threads.err, "");
    fs::remove_all(folder);
}

namespace {

// An image's pixels as floats, RGBA.
std::vector<float> Pixels(const fs::path& path, int& width)
{
    auto input = OIIO::ImageInput::open(path.string());
    if (!input) return {};
    width = input->spec().width;
    std::vector<float> pixels(static_cast<size_t>(input->spec().image_pixels()) * 4);
    input->read_image(0, 0, 0, 4, OIIO::TypeDesc::FLOAT, pixels.data());
    return pixels;
}

// Oklab as Björn Ottosson defines it, from and to sRGB-encoded values.
std::array<double, 3> OklabFromSrgb(const std::array<double, 3>& srgb)
{
    double c[3];
    for (int i = 0; i < 3; ++i) c[i] = srgb[i] <= 0.04045 ? srgb[i] / 12.92 : std::pow((srgb[i] + 0.055) / 1.055, 2.4);
    const double l = std::cbrt(0.4122214708 * c[0] + 0.5363325363 * c[1] + 0.0514459929 * c[2]);
    const double m = std::cbrt(0.2119034982 * c[0] + 0.6806995451 * c[1] + 0.1073969566 * c[2]);
    const double s = std::cbrt(0.0883024619 * c[0] + 0.2817188376 * c[1] + 0.6299787005 * c[2]);
    return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
            1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

std::array<double, 3> SrgbFromOklab(const std::array<double, 3>& lab)
{
    const double l = std::pow(lab[0] + 0.3963377774 * lab[1] + 0.2158037573 * lab[2], 3);
    const double m = std::pow(lab[0] - 0.1055613458 * lab[1] - 0.0638541728 * lab[2], 3);
    const double s = std::pow(lab[0] - 0.0894841775 * lab[1] - 1.2914855480 * lab[2], 3);
    std::array<double, 3> c = {4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s,
                               -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s,
                               -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s};
    for (double& v : c) {
        v = std::clamp(v, 0.0, 1.0);
        v = v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
    }
    return c;
}

}  // namespace

// The perceptual interpolations, chosen by name, render their own colours at every depth: across a
// horizontal red-to-blue ramp the ends are the two colours, Oklab's colours are those of Oklab's own
// formulas, OkLCh differs from both Oklab and RGB, and the three depths agree to within 8-bit rounding.
TEST(PiloRenderTest, PerceptualSpacesRenderTheirOwnColours)
{
    const fs::path folder = FreshFolder("perceptual");
    const std::vector<std::string> ramp = {"-W", "64", "-H", "2", "--set", "Gradient Rotation=90", "--set",
                                           "Gradient Size=32", "--set", "Start Color=#FF0000", "--set",
                                           "End Color=#0000FF", "--set", "Repeat Mode=Constant"};
    std::map<std::string, std::vector<float>> rows;  // at 32 bits
    for (const std::string space : {"RGB", "Oklab", "OkLCh"}) {
        for (const std::string depth : {"32", "16", "8"}) {
            SCOPED_TRACE(space + " at " + depth + " bits");
            const ToolRun run = RunTool(folder, With(ramp, {"--set", "Interpolation=" + space, "--depth", depth,
                                                            "-o", "f.tif"}));
            ASSERT_EQ(run.exit, 0) << run.err;
            int width = 0;
            const std::vector<float> pixels = Pixels(folder / "f.tif", width);
            ASSERT_EQ(width, 64);
            if (depth == "32") rows[space] = std::vector<float>(pixels.begin(), pixels.begin() + 64 * 4);
            for (size_t i = 0; i < 64 * 4; ++i) ASSERT_NEAR(pixels[i], rows[space][i], 1.0 / 255 + 1e-6) << i;
        }
        const std::vector<float>& row = rows[space];
        const float ends[2][4] = {{1, 0, 0, 1}, {0, 0, 1, 1}};
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(row[static_cast<size_t>(c)], ends[0][c], 1e-5) << space;
            EXPECT_NEAR(row[63 * 4 + static_cast<size_t>(c)], ends[1][c], 1e-5) << space;
        }
    }
    // Where the RGB ramp stands at t (its blue), Oklab shows Oklab's mix of red and blue at t.
    const auto red = OklabFromSrgb({1, 0, 0}), blue = OklabFromSrgb({0, 0, 1});
    int differs_from_oklab = 0;
    for (size_t x = 20; x < 44; ++x) {
        SCOPED_TRACE(x);
        const double t = rows["RGB"][x * 4 + 2];
        std::array<double, 3> mix;
        for (int i = 0; i < 3; ++i) mix[i] = red[i] + (blue[i] - red[i]) * t;
        const std::array<double, 3> expected = SrgbFromOklab(mix);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(rows["Oklab"][x * 4 + c], expected[c], 1.0 / 255);
        float most = 0;
        for (int c = 0; c < 3; ++c) most = std::max(most, std::fabs(rows["OkLCh"][x * 4 + c] - rows["Oklab"][x * 4 + c]));
        differs_from_oklab += most > 0.05;
    }
    EXPECT_GT(differs_from_oklab, 10);
    fs::remove_all(folder);
}
