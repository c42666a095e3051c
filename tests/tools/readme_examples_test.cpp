// Every pilo-render command in the README, run as written on a frame a tenth of the size: it succeeds, and
// each image it writes shows a gradient rather than one flat colour. Read from the README itself, so the
// examples cannot drift from what the tool does.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <OpenImageIO/imageio.h>
#include <nlohmann/json.hpp>

#include "tool_runner.h"

namespace fs = std::filesystem;
using pilo::testing::FreshFolder;
using pilo::testing::RunTool;
using pilo::testing::ToolRun;

namespace {

struct Example {
    std::string line;               // as the README writes it
    std::vector<std::string> args;  // after "build/pilo-render"
};

// Words as a POSIX shell splits them; the README quotes with single quotes only.
std::vector<std::string> ShellWords(const std::string& line)
{
    std::vector<std::string> words;
    std::string word;
    bool in_word = false, quoted = false;
    for (const char c : line) {
        if (quoted) {
            if (c == '\'') quoted = false; else word += c;
        } else if (c == '\'') {
            quoted = in_word = true;
        } else if (c == '#' && !in_word) {
            break;  // a comment
        } else if (c == ' ' || c == '\t') {
            if (in_word) words.push_back(word);
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (in_word) words.push_back(word);
    return words;
}

std::vector<Example> ReadmeExamples()
{
    std::ifstream in(PILO_README_PATH);
    std::vector<Example> examples;
    std::string line;
    bool in_block = false;
    std::string command;
    while (std::getline(in, line)) {
        if (line.rfind("```", 0) == 0) {
            in_block = !in_block && line == "```sh";
            continue;
        }
        if (!in_block) continue;
        if (!command.empty() || line.rfind("build/pilo-render", 0) == 0) {
            const bool more = !line.empty() && line.back() == '\\';
            command += more ? line.substr(0, line.size() - 1) : line;
            if (more) continue;
            std::vector<std::string> words = ShellWords(command);
            words.erase(words.begin());
            examples.push_back({command, words});
            command.clear();
        }
    }
    return examples;
}

std::string After(const std::vector<std::string>& args, const std::string& option)
{
    const auto it = std::find(args.begin(), args.end(), option);
    return it != args.end() && it + 1 != args.end() ? *(it + 1) : "";
}

// The example on a frame a tenth of the size: -W, -H and --layer-pos divided by ten, a 192x108 layer
// where the README leaves the default size.
std::vector<std::string> Smaller(std::vector<std::string> args)
{
    bool sized = false;
    for (size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == "-W" || args[i] == "-H") {
            args[i + 1] = std::to_string(std::max(1, std::stoi(args[i + 1]) / 10));
            sized = true;
        }
        if (args[i] == "--layer-pos") {
            const auto comma = args[i + 1].find(',');
            args[i + 1] = std::to_string(std::stoi(args[i + 1].substr(0, comma)) / 10) + "," +
                          std::to_string(std::stoi(args[i + 1].substr(comma + 1)) / 10);
        }
    }
    const bool input = std::find(args.begin(), args.end(), "--input") != args.end();
    const bool writes = !After(args, "-o").empty() || !After(args, "--overlay-json").empty();
    if (!sized && !input && writes) args.insert(args.begin(), {"-W", "192", "-H", "108"});
    return args;
}

// The share of the frame's pixels that hold its commonest value (1: one flat colour).
double CommonestShare(const fs::path& path)
{
    auto input = OIIO::ImageInput::open(path.string());
    if (!input) return 1;
    const OIIO::ImageSpec& spec = input->spec();
    std::vector<float> pixels(static_cast<size_t>(spec.width) * spec.height * spec.nchannels);
    if (!input->read_image(0, 0, 0, spec.nchannels, OIIO::TypeDesc::FLOAT, pixels.data())) return 1;
    std::map<std::vector<float>, size_t> counts;
    size_t most = 0;
    for (size_t i = 0; i < pixels.size(); i += static_cast<size_t>(spec.nchannels))
        most = std::max(most, ++counts[std::vector<float>(pixels.begin() + static_cast<long>(i),
                                                         pixels.begin() + static_cast<long>(i) + spec.nchannels)]);
    return static_cast<double>(most) / (static_cast<double>(spec.width) * spec.height);
}

// A photograph stand-in for --input: a 160x90 JPEG with a soft diagonal ramp.
void WritePhoto(const fs::path& path)
{
    OIIO::ImageSpec spec(160, 90, 3, OIIO::TypeDesc::UINT8);
    std::vector<unsigned char> pixels(160 * 90 * 3);
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 160; ++x)
            for (int c = 0; c < 3; ++c)
                pixels[static_cast<size_t>((y * 160 + x) * 3 + c)] = static_cast<unsigned char>((x + y + 40 * c) % 256);
    auto out = OIIO::ImageOutput::create(path.string());
    ASSERT_TRUE(out && out->open(path.string(), spec) && out->write_image(OIIO::TypeDesc::UINT8, pixels.data()) &&
                out->close());
}

}  // namespace

TEST(ReadmeExamplesTest, EachRunsAndShowsAGradient)
{
    const std::vector<Example> examples = ReadmeExamples();
    ASSERT_GE(examples.size(), 10u) << "the README's pilo-render examples were not found";
    const fs::path folder = FreshFolder("readme");
    WritePhoto(folder / "photo.jpg");
    for (const Example& example : examples) {
        SCOPED_TRACE(example.line);
        const std::vector<std::string> args = Smaller(example.args);
        const ToolRun run = RunTool(folder, args);
        ASSERT_EQ(run.exit, 0) << run.err;
        const std::string output = After(args, "-o"), json = After(args, "--overlay-json");
        if (!output.empty()) {
            std::vector<std::string> files{output};
            if (const std::string frames = After(args, "--frames"); !frames.empty()) {
                const std::string digits(static_cast<size_t>(std::count(output.begin(), output.end(), '#')), '0');
                const auto at = output.find('#');
                const auto frame = [&](const std::string& number) {
                    const std::string padded = std::string(digits.size() - std::min(digits.size(), number.size()), '0') + number;
                    return output.substr(0, at) + padded + output.substr(at + digits.size());
                };
                files = {frame(frames.substr(0, frames.find('-'))), frame(frames.substr(frames.find('-') + 1))};
            }
            for (const std::string& file : files) {
                SCOPED_TRACE(file);
                const double share = CommonestShare(folder / file);
                EXPECT_LT(share, 1.0) << "one flat colour";
                // The gradient covers most of the frame (an overlay's composition window leaves room around).
                if (After(args, "--overlay") != "comp") {
                    EXPECT_LT(share, 0.5);
                }
            }
        } else if (!json.empty()) {
            std::ifstream in(folder / json);
            const nlohmann::json overlay = nlohmann::json::parse(in);
            EXPECT_FALSE(overlay.at("strokes").empty()) << overlay.dump().substr(0, 200);
        } else {
            EXPECT_FALSE(run.out.empty());
        }
    }
    fs::remove_all(folder);
}
