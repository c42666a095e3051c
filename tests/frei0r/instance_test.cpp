// One frei0r instance whose allocations fail on demand: a frame it cannot render, whatever fails (the host's
// own work throwing, the effect refused memory), passes unchanged, the instance says so once, and it renders
// again as usual once memory is back. Instances between frames hold no frame-sized memory.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "instance.h"

namespace {

// Allocations on the test's own thread still to succeed before one throws; -1: none throws.
thread_local long t_allocations_left = -1;

void* Allocate(std::size_t size)
{
    if (t_allocations_left == 0) {
        t_allocations_left = -1;
        throw std::bad_alloc();
    }
    if (t_allocations_left > 0) --t_allocations_left;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
// Memory asked for without exceptions is never refused here (the throwing kind is what this test fails), but it
// must come from malloc too, to pair with the free below.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using pilo::frei0r::Instance;

const pilo::frei0r::SetUpEffect& TheFrei0rEffect()
{
    static const auto effect = pilo::frei0r::SetUpFrei0rEffect();
    return *effect;
}

std::vector<uint32_t> Frame(unsigned width, unsigned height)
{
    std::vector<uint32_t> frame(size_t{width} * height);
    for (size_t i = 0; i < frame.size(); ++i) {
        const uint8_t rgba[4] = {uint8_t(i * 5), uint8_t(i * 3), uint8_t(i ^ 0x5a), uint8_t(i * 7)};
        std::memcpy(&frame[i], rgba, 4);
    }
    return frame;
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Every allocation a frame makes refused in turn. The effect renders on where it can (without its pre-render
// data it renders with a transparent source, as the host's fault campaign holds it to); otherwise the frame
// passes unchanged. Either way every pixel of the host's frame is written, also where the host gives one frame
// as both the input and the output.
TEST(Frei0rInstance, AFrameItCannotRenderPassesUnchangedAndSaysSoOnce)
{
    constexpr unsigned kWidth = 24, kHeight = 10;
    const std::vector<uint32_t> in = Frame(kWidth, kHeight);
    std::vector<uint32_t> expected(in.size());
    long allocations = 0;
    {
        Instance instance(TheFrei0rEffect(), kWidth, kHeight);
        t_allocations_left = 1L << 40;
        instance.Update(0.5, in.data(), expected.data());
        allocations = (1L << 40) - t_allocations_left;
        t_allocations_left = -1;
    }
    ASSERT_NE(expected, in);
    constexpr uint32_t kUnwritten = 0xDEADBEEF;
    ASSERT_EQ(std::count(expected.begin(), expected.end(), kUnwritten), 0);
    ASSERT_GT(allocations, 0);

    long passed = 0;
    for (long n = 0; n < allocations; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n + 1) + " of " + std::to_string(allocations) + " refused");
        Instance instance(TheFrei0rEffect(), kWidth, kHeight);
        std::vector<uint32_t> out(in.size(), kUnwritten), again(in.size(), kUnwritten);
        testing::internal::CaptureStderr();
        t_allocations_left = n;
        instance.Update(0.5, in.data(), out.data());
        t_allocations_left = -1;
        instance.Update(0.5, in.data(), again.data());
        const std::string said = testing::internal::GetCapturedStderr();
        if (Count(said, "passes unchanged") > 0) {
            ++passed;
            EXPECT_EQ(out, in);
            EXPECT_EQ(Count(said, "passes unchanged"), 1u) << said;
        } else {
            EXPECT_EQ(std::count(out.begin(), out.end(), kUnwritten), 0);
        }
        EXPECT_EQ(again, expected);

        // The same with one frame for both: the effect renders into it, and a frame it cannot render must come
        // back whole all the same.
        Instance in_place(TheFrei0rEffect(), kWidth, kHeight);
        std::vector<uint32_t> both = in;
        testing::internal::CaptureStderr();
        t_allocations_left = n;
        in_place.Update(0.5, both.data(), both.data());
        t_allocations_left = -1;
        if (Count(testing::internal::GetCapturedStderr(), "passes unchanged") > 0) {
            EXPECT_EQ(both, in);
        }
        both = in;
        in_place.Update(0.5, both.data(), both.data());
        EXPECT_EQ(both, expected);
    }
    EXPECT_GT(passed, 0);
}

}  // namespace

// Twenty instances of a 1024x1024 frame, each having rendered a frame on this thread, hold less than two frames
// more than one instance does: the world a frame is converted into is this thread's, not each instance's.
TEST(Frei0rInstance, InstancesBetweenFramesHoldNoFrame)
{
    constexpr unsigned kSide = 1024;
    constexpr size_t kFrameBytes = size_t{kSide} * kSide * 4;
    const std::vector<uint32_t> in = Frame(kSide, kSide);
    std::vector<uint32_t> out(in.size());
    const auto in_use = [] {
        const struct mallinfo2 info = mallinfo2();
        return info.uordblks + info.hblkhd;
    };
    std::vector<std::unique_ptr<Instance>> instances;
    instances.push_back(std::make_unique<Instance>(TheFrei0rEffect(), kSide, kSide));
    instances.back()->Update(0.0, in.data(), out.data());
    const size_t one = in_use();
    for (int i = 1; i < 20; ++i) {
        instances.push_back(std::make_unique<Instance>(TheFrei0rEffect(), kSide, kSide));
        instances.back()->Update(0.04 * i, in.data(), out.data());
    }
    const size_t twenty = in_use();
    EXPECT_LT(twenty, one + 2 * kFrameBytes) << (twenty - one) / 1048576 << " MB more";
}

