// Frames through image files: exact both ways, straight alpha, the 16-bit scale mapping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <OpenImageIO/imagebuf.h>
#include <OpenImageIO/imagebufalgo.h>
#include <OpenImageIO/imageio.h>

#include "image_io.h"

using pilo::PixelValue;
using pilo::World;
using pilo::cli::AlphaMode;
using pilo::cli::ReadImage;
using pilo::cli::WriteImage;

namespace {

// The files the tests write, removed when the tests end.
struct TempFiles : ::testing::Environment {
    std::set<std::string> paths;
    void TearDown() override
    {
        for (const std::string& path : paths) std::remove(path.c_str());
    }
};
TempFiles* const temp_files = static_cast<TempFiles*>(::testing::AddGlobalTestEnvironment(new TempFiles));

std::string TempPath(const std::string& name)
{
    const std::string path = ::testing::TempDir() + "pilo_image_io_" + name;
    temp_files->paths.insert(path);
    return path;
}

// Every channel value of the depth somewhere, with colour under zero alpha.
World EveryValue(int depth)
{
    const A_long count = depth == 8 ? 256 : 32769;
    World world(181, (count + 180) / 181, depth);
    for (A_long i = 0; i < world.width() * world.height(); ++i) {
        const A_long x = i % world.width(), y = i / world.width();
        const A_long v = i % count;
        if (depth == 8) {
            const auto c = static_cast<A_u_char>(v);
            // Alpha 0 at c = 255: colour under zero alpha must survive too.
            world.at<PF_Pixel>(x, y) = PF_Pixel{static_cast<A_u_char>(255 - c), c, static_cast<A_u_char>(c / 2), 7};
        } else {
            const auto c = static_cast<A_u_short>(v);
            world.at<PF_Pixel16>(x, y) = PF_Pixel16{static_cast<A_u_short>(32768 - c), c, 5, 32768};
        }
    }
    return world;
}

}  // namespace

TEST(ImageIoTest, IntegerFramesSurviveAWriteAndARead)
{
    struct Case {
        int depth;
        const char* name;
    };
    for (const Case& c : {Case{8, "a.png"}, Case{8, "a.tif"}, Case{16, "b.png"}, Case{16, "b.tif"}}) {
        SCOPED_TRACE(c.name);
        const World frame = EveryValue(c.depth);
        WriteImage(frame, TempPath(c.name));
        EXPECT_TRUE(ReadImage(TempPath(c.name), c.depth).SamePixels(frame));
    }
    // Colour under zero alpha is kept as it is (no premultiplication either way).
    World straight(2, 1, 8);
    straight.at<PF_Pixel>(0, 0) = PF_Pixel{0, 200, 100, 50};
    straight.at<PF_Pixel>(1, 0) = PF_Pixel{128, 200, 100, 50};
    WriteImage(straight, TempPath("straight.png"));
    EXPECT_TRUE(ReadImage(TempPath("straight.png"), 8).SamePixels(straight));
}

TEST(ImageIoTest, SixteenBitScaleMapping)
{
    EXPECT_EQ(pilo::cli::FileFrom16BitWorld(32768), 65535u);
    EXPECT_EQ(pilo::cli::FileFrom16BitWorld(16384), 32768u);  // 32767.5 rounds up
    EXPECT_EQ(pilo::cli::FileFrom16BitWorld(1), 2u);
    EXPECT_EQ(pilo::cli::WorldFrom16BitFile(65535), 32768);
    EXPECT_EQ(pilo::cli::WorldFrom16BitFile(1), 1);  // 0.50001 rounds up
    EXPECT_EQ(pilo::cli::WorldFrom16BitFile(32767), 16384);
}

// Float TIFF with straight alpha is the exact path for a 32-bit frame; EXR with --alpha straight too.
TEST(ImageIoTest, FloatFramesAreWrittenAsFullFloats)
{
    World frame(3, 2, 32);
    frame.at<PF_PixelFloat>(0, 0) = PF_PixelFloat{1.25f, -0.5f, 3.0e-8f, 0.1f};
    frame.at<PF_PixelFloat>(2, 1) = PF_PixelFloat{0.0f, 0.3333333f, 65504.5f, 1e20f};
    struct Case {
        const char* name;
        AlphaMode alpha;
    };
    for (const Case& c : {Case{"c.tif", AlphaMode::kFormatDefault}, Case{"c.exr", AlphaMode::kStraight}}) {
        SCOPED_TRACE(c.name);
        WriteImage(frame, TempPath(c.name), c.alpha);
        EXPECT_TRUE(ReadImage(TempPath(c.name), 32).SamePixels(frame));
        auto input = OIIO::ImageInput::open(TempPath(c.name));
        ASSERT_TRUE(input);
        EXPECT_EQ(input->spec().format, OIIO::TypeDesc::FLOAT);
    }
    EXPECT_THROW(WriteImage(frame, TempPath("c.png")), std::runtime_error);
}

// What a reader of each format finds: EXR premultiplied by default, TIFF straight by default and tagged so,
// either on request; every file says its values are sRGB-encoded.
TEST(ImageIoTest, AlphaAndColourSpaceAsFilesCarryThem)
{
    World frame(1, 1, 32);
    frame.at<PF_PixelFloat>(0, 0) = PF_PixelFloat{0.5f, 0.8f, 0.4f, 0.2f};
    World frame8(1, 1, 8);
    frame8.at<PF_Pixel>(0, 0) = PF_Pixel{128, 200, 100, 50};
    struct Case {
        const char* name;
        const World* frame;
        AlphaMode alpha;
        bool premultiplied;
    };
    const Case cases[] = {
        {"f.exr", &frame, AlphaMode::kFormatDefault, true},  {"g.exr", &frame, AlphaMode::kStraight, false},
        {"f.tif", &frame, AlphaMode::kFormatDefault, false}, {"g.tif", &frame, AlphaMode::kPremultiplied, true},
        {"h.tif", &frame8, AlphaMode::kPremultiplied, true}, {"f.png", &frame8, AlphaMode::kPremultiplied, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteImage(*c.frame, TempPath(c.name), c.alpha);
        // A reader that asks for the file's own alpha, as compositors do.
        OIIO::ImageSpec config;
        config.attribute("oiio:UnassociatedAlpha", 1);
        auto input = OIIO::ImageInput::open(TempPath(c.name), &config);
        ASSERT_TRUE(input);
        float rgba[4];
        ASSERT_TRUE(input->read_image(0, 0, 0, 4, OIIO::TypeDesc::FLOAT, rgba));
        const PixelValue straight = c.frame->Get(0, 0);
        const double scale = c.premultiplied ? straight.alpha : 1.0;
        EXPECT_NEAR(rgba[0], straight.red * scale, 1.0 / 255);
        EXPECT_NEAR(rgba[2], straight.blue * scale, 1.0 / 255);
        EXPECT_NEAR(rgba[3], straight.alpha, 1e-6);
        if (std::string(c.name).find(".exr") == std::string::npos) {
            EXPECT_EQ(input->spec().get_int_attribute("oiio:UnassociatedAlpha"), c.premultiplied ? 0 : 1);
            EXPECT_EQ(input->spec().get_string_attribute("oiio:ColorSpace"), "sRGB");
            if (std::string(c.name).find(".tif") != std::string::npos) {
                EXPECT_EQ(input->spec().get_int_attribute("Exif:ColorSpace"), 1);
            }
        } else {
            EXPECT_EQ(input->spec().get_string_attribute("colorSpace"), "sRGB");
            const OIIO::ParamValue* chroma = input->spec().find_attribute("chromaticities");
            ASSERT_TRUE(chroma);
            EXPECT_FLOAT_EQ(chroma->get_float_indexed(6), 0.3127f);  // D65 white
        }
        // Read back straight, whatever the file holds.
        const PixelValue back = ReadImage(TempPath(c.name), 32).Get(0, 0);
        EXPECT_NEAR(back.red, straight.red, 1.5 / 255);
        EXPECT_NEAR(back.alpha, straight.alpha, 1e-6);
    }
}

// Another depth than the file's is converted full scale to full scale, with rounding.
TEST(ImageIoTest, DepthConversionOnRead)
{
    World frame(3, 1, 8);
    frame.at<PF_Pixel>(0, 0) = PF_Pixel{255, 128, 0, 1};
    WriteImage(frame, TempPath("d.png"));
    const World deep = ReadImage(TempPath("d.png"), 16);
    EXPECT_EQ(deep.at<PF_Pixel16>(0, 0).alpha, 32768);
    EXPECT_EQ(deep.at<PF_Pixel16>(0, 0).red, 16448);  // 128 × 32768 ÷ 255 = 16448.25
    EXPECT_EQ(deep.at<PF_Pixel16>(0, 0).blue, 129);   // 128.5 rounds up
    const World flt = ReadImage(TempPath("d.png"), 32);
    EXPECT_EQ(flt.at<PF_PixelFloat>(0, 0).red, static_cast<float>(128 / 255.0));
}

TEST(ImageIoTest, UnreadableInputFailsClearly)
{
    try {
        ReadImage(TempPath("missing.png"), 8);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("missing.png"), std::string::npos) << e.what();
    }
    std::FILE* f = std::fopen(TempPath("junk.png").c_str(), "wb");
    ASSERT_TRUE(f);
    std::fputs("not an image", f);
    std::fclose(f);
    EXPECT_THROW(ReadImage(TempPath("junk.png"), 8), std::runtime_error);
    EXPECT_THROW(WriteImage(World(1, 1, 8), TempPath("e.bmpx")), std::runtime_error);
}

namespace {

// Writes an image of `channels` named channels, every pixel holding `values`.
void WriteChannels(const std::string& name, const std::vector<std::string>& channels, const std::vector<float>& values,
                   OIIO::TypeDesc format, int alpha_channel = -1)
{
    OIIO::ImageSpec spec(4, 2, static_cast<int>(channels.size()), format);
    spec.channelnames = channels;
    spec.alpha_channel = alpha_channel;
    spec.attribute("compression", "none");
    std::vector<float> pixels;
    for (int p = 0; p < 8; ++p) pixels.insert(pixels.end(), values.begin(), values.end());
    auto out = OIIO::ImageOutput::create(name);
    ASSERT_TRUE(out && out->open(TempPath(name), spec) && out->write_image(OIIO::TypeDesc::FLOAT, pixels.data()) &&
                out->close());
}

// Marks the extra samples of a little-endian TIFF as unspecified (ExtraSamples 0): what some scanners and
// older programs write for a fourth channel that is not alpha.
void MarkExtraSamplesUnspecified(const std::string& name)
{
    std::fstream file(TempPath(name), std::ios::in | std::ios::out | std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto u16 = [&](size_t at) { return static_cast<unsigned>(bytes.at(at) | bytes.at(at + 1) << 8); };
    ASSERT_EQ(bytes.at(0), 'I');
    const size_t ifd = u16(4) | static_cast<size_t>(u16(6)) << 16;
    bool found = false;
    for (unsigned i = 0; i < u16(ifd); ++i) {
        const size_t entry = ifd + 2 + 12 * i;
        if (u16(entry) != 338) continue;  // ExtraSamples, one SHORT held in the entry
        file.seekp(static_cast<std::streamoff>(entry + 8));
        file.write("\0\0", 2);
        found = true;
    }
    ASSERT_TRUE(found);
}

}  // namespace

// Only a channel the file marks as alpha is alpha; colour comes from the colour channels wherever they are.
TEST(ImageIoTest, ChannelsAreTakenForWhatTheFileSaysTheyAre)
{
    // Depth beside colour: the colours stay as they are, opaque.
    WriteChannels("rgbz.exr", {"R", "G", "B", "Z"}, {0.5f, 0.25f, 0.75f, 0.5f}, OIIO::TypeDesc::FLOAT);
    PixelValue p = ReadImage(TempPath("rgbz.exr"), 32).Get(1, 1);
    EXPECT_EQ(p.alpha, 1.0);
    EXPECT_EQ(p.red, 0.5);
    EXPECT_EQ(p.green, 0.25);
    EXPECT_EQ(p.blue, 0.75);

    // A TIFF's unspecified fourth sample is not alpha.
    WriteChannels("rgbx.tif", {"R", "G", "B", "A"}, {128 / 255.f, 64 / 255.f, 192 / 255.f, 100 / 255.f},
                  OIIO::TypeDesc::UINT8, 3);
    MarkExtraSamplesUnspecified("rgbx.tif");
    const PF_Pixel tiff = ReadImage(TempPath("rgbx.tif"), 8).at<PF_Pixel>(0, 0);
    EXPECT_EQ(tiff.alpha, 255);
    EXPECT_EQ(tiff.red, 128);
    EXPECT_EQ(tiff.green, 64);
    EXPECT_EQ(tiff.blue, 192);

    // Hundreds of channels: the colour channels by name, wherever they are, and only they are read.
    std::vector<std::string> names;
    std::vector<float> values;
    for (int c = 0; c < 397; ++c) names.push_back("aux" + std::to_string(c)), values.push_back(9);
    for (const char* name : {"R", "G", "B"}) names.push_back(name);
    values.insert(values.end(), {0.5f, 0.25f, 0.75f});
    WriteChannels("many.exr", names, values, OIIO::TypeDesc::FLOAT);
    p = ReadImage(TempPath("many.exr"), 32).Get(3, 1);
    EXPECT_EQ(p.alpha, 1.0);
    EXPECT_EQ(p.red, 0.5);
    EXPECT_EQ(p.blue, 0.75);

    // Grey with alpha.
    WriteChannels("ya.exr", {"Y", "A"}, {0.25f, 0.5f}, OIIO::TypeDesc::FLOAT, 1);
    p = ReadImage(TempPath("ya.exr"), 32).Get(0, 0);
    EXPECT_EQ(p.alpha, 0.5);
    EXPECT_NEAR(p.red, 0.5, 1e-6);  // premultiplied in EXR
    EXPECT_EQ(p.red, p.blue);

    // Nothing to show: only alpha, only depth.
    WriteChannels("a.exr", {"A"}, {0.5f}, OIIO::TypeDesc::FLOAT, 0);
    WriteChannels("z.exr", {"Z"}, {3.0f}, OIIO::TypeDesc::FLOAT);
    for (const char* name : {"a.exr", "z.exr"}) {
        try {
            ReadImage(TempPath(name), 8);
            ADD_FAILURE() << name << ": no error";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("has no colour channels"), std::string::npos) << e.what();
        }
    }
}

// A resize is made in parts, bands of rows or of columns, so that a long one can show how far it has come: the
// pixels are those of one resize of the whole, for images stretched either way and shrunk, and every part is
// reported in order.
TEST(ImageIoTest, ResizeInPartsEqualsOneResizeOfTheWhole)
{
    constexpr int kW = 37, kH = 23;
    OIIO::ImageSpec spec(kW, kH, 4, OIIO::TypeDesc::FLOAT);
    spec.attribute("oiio:UnassociatedAlpha", 1);
    std::vector<float> pixels(static_cast<size_t>(kW) * kH * 4);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<float>((i * 37 % 101) / 100.0);
    const std::string source = TempPath("resize_source.tif");
    {
        auto out = OIIO::ImageOutput::create(source);
        ASSERT_TRUE(out && out->open(source, spec) && out->write_image(OIIO::TypeDesc::FLOAT, pixels.data()) &&
                    out->close());
    }
    const OIIO::ImageBuf whole_source(spec, pixels.data());
    for (const auto& [width, height] : {std::pair{300, 7}, std::pair{5, 200}, std::pair{193, 65}, std::pair{9, 4}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        const OIIO::ImageBuf whole =
            OIIO::ImageBufAlgo::resize(whole_source, "", 0, OIIO::ROI(0, width, 0, height, 0, 1, 0, 4));
        const std::string reference = TempPath("resize_reference.tif");
        OIIO::ImageSpec reference_spec = whole.spec();
        reference_spec.attribute("oiio:UnassociatedAlpha", 1);
        std::vector<float> resized(static_cast<size_t>(width) * height * 4);
        ASSERT_TRUE(whole.get_pixels(OIIO::ROI(0, width, 0, height, 0, 1, 0, 4), OIIO::TypeDesc::FLOAT, resized.data()));
        {
            auto out = OIIO::ImageOutput::create(reference);
            ASSERT_TRUE(out && out->open(reference, reference_spec) &&
                        out->write_image(OIIO::TypeDesc::FLOAT, resized.data()) && out->close());
        }
        int reported = 0, parts = 0;
        const World in_parts = ReadImage(source, 32, std::make_pair(width, height), [&](int done, int of) {
            EXPECT_EQ(done, reported + 1);
            reported = done;
            parts = of;
        });
        EXPECT_TRUE(in_parts.SamePixels(ReadImage(reference, 32)));
        EXPECT_EQ(reported, parts);
        EXPECT_EQ(parts, std::min(64, std::max(width, height)));
    }
}
