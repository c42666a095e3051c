/*
 * Holds the memory behind image worlds and converts their pixels between 8-bit, 16-bit and float.
 * An owning world takes a block from a process-wide cache or the heap, writes guards, zeroed
 * pixels and row padding into it, then enters its pixel address in a process-wide registry.
 * Lookups start from that address, so moving or destroying a world has to update the registry
 * before the memory changes hands. Conversions go through a 0..1 double value per pixel, with the
 * pixel type picked from the depth at run time. The registry and the cache each have their own
 * mutex; the pixels have none.
 */
#include "render/world.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace pilo {

namespace {

constexpr std::byte kSentinel{0xA5};
// The guard size is also the offset of pixel (0, 0) in the block, so GuardsIntact and the
// constructor have to agree on it. As 64 is a power of two, the pixels keep the block's alignment
// up to 64 bytes.
constexpr size_t kGuardBytes = 64;

// Worlds by the address of their pixel (0, 0): the effect may pass a copy of a PF_LayerDef.
class WorldRegistry {
public:
    static WorldRegistry& Instance()
    {
        static WorldRegistry registry;
        return registry;
    }
    void Add(const void* data, const World* world)
    {
        std::lock_guard lock(mutex_);
        // Replaces any earlier entry: when two worlds are made over the same pixels, the later one
        // is found.
        worlds_[data] = world;
    }
    void Remove(const void* data, const World* world)
    {
        std::lock_guard lock(mutex_);
        auto it = worlds_.find(data);
        // The owner is compared as well as the address, so a world whose entry was replaced by a
        // later one does not remove that one's entry when it dies.
        if (it != worlds_.end() && it->second == world) worlds_.erase(it);
    }
    // A moved world keeps its pixels: its entry changes hands in place, with no allocation (moves are noexcept).
    void Rehome(const void* data, const World* from, const World* to) noexcept
    {
        std::lock_guard lock(mutex_);
        auto it = worlds_.find(data);
        if (it != worlds_.end() && it->second == from) it->second = to;
    }
    // The lock covers the lookup alone. The pointer returned is good only while that world lives
    // and stays where it is.
    const World* Find(const void* data) const
    {
        std::lock_guard lock(mutex_);
        auto it = worlds_.find(data);
        return it == worlds_.end() ? nullptr : it->second;
    }

private:
    mutable std::mutex mutex_;
    std::map<const void*, const World*> worlds_;
};

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the sanitizer by macro, Clang through __has_feature. The latter is tested in a
// nested #if because a preprocessor without it could not parse it in a combined condition.
constexpr bool kKeepStorage = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kKeepStorage = false;
#else
constexpr bool kKeepStorage = true;
#endif
#else
constexpr bool kKeepStorage = true;
#endif

// The memory of large worlds that are gone, kept for the next world of the same size: a host renders frame
// after frame at one size, and memory fresh from the system costs a page fault for every page first written
// (a 4K float world is 133 MB). A few are kept, the oldest given back first. Under AddressSanitizer nothing
// is kept, so that a read of a world after it is gone is still caught.
class StorageCache {
public:
    static StorageCache& Instance()
    {
        static StorageCache cache;
        return cache;
    }
    // Returns a block of exactly this size, or null when there is none. The bytes are whatever the
    // last world left there, so the caller must write them all.
    std::unique_ptr<std::byte[]> Take(size_t size)
    {
        if (!Kept(size)) return nullptr;
        std::lock_guard lock(mutex_);
        for (auto it = kept_.begin(); it != kept_.end(); ++it) {
            if (it->size != size) continue;
            std::unique_ptr<std::byte[]> storage = std::move(it->storage);
            bytes_ -= size;
            kept_.erase(it);
            return storage;
        }
        return nullptr;
    }
    // Takes over the storage. Null storage, as a world over the caller's pixels or a moved-from
    // world has, is ignored, and a block of an unkept size is freed when the parameter goes out of
    // scope.
    void Give(std::unique_ptr<std::byte[]> storage, size_t size) noexcept
    {
        if (!storage || !Kept(size)) return;
        std::unique_ptr<std::byte[]> dropped[kMaxKept];  // freed after the lock is let go
        size_t n = 0;
        std::lock_guard lock(mutex_);
        // Ends at the latest with an empty list, since Kept has limited size to kMaxBytes. Three
        // 4K float worlds of about 133 MB fit together under the 537 MB limit and a fourth pushes
        // out the oldest by count; an 8K float world, about 531 MB, pushes out all of them.
        while (!kept_.empty() && (kept_.size() == kMaxKept || bytes_ + size > kMaxBytes)) {
            dropped[n++] = std::move(kept_.front().storage);
            bytes_ -= kept_.front().size;
            kept_.erase(kept_.begin());
        }
        kept_.push_back({std::move(storage), size});
        bytes_ += size;
    }

private:
    static constexpr size_t kMinBytes = size_t{1} << 20;
    static constexpr size_t kMaxBytes = size_t{512} << 20;
    static constexpr size_t kMaxKept = 3;
    static bool Kept(size_t size) { return kKeepStorage && size >= kMinBytes && size <= kMaxBytes; }

    struct Entry {
        std::unique_ptr<std::byte[]> storage;
        size_t size;
    };
    std::mutex mutex_;
    std::vector<Entry> kept_;  // reserved for kMaxKept: giving back never allocates
    size_t bytes_ = 0;

    StorageCache() { kept_.reserve(kMaxKept); }
};

int ChannelBytes(int depth)
{
    return depth == 8 ? 1 : depth == 16 ? 2 : 4;
}

// Clamping comes before the integer casts in PixelOf, because casting a double outside the
// target's range is undefined. Infinity gives 1.
double UnitClamped(double v)
{
    if (!(v > 0)) return 0;  // NaN too
    return v < 1 ? v : 1;
}

// The nearest float, overflowing to infinity the way IEEE rounding does, without an out-of-range cast.
float ToFloat(double v)
{
    if (std::isnan(v)) return std::numeric_limits<float>::quiet_NaN();
    if (std::fabs(v) <= FLT_MAX) return static_cast<float>(v);
    return v > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
}

}  // namespace

int BytesPerPixel(int depth)
{
    CheckDepth(depth);
    return 4 * ChannelBytes(depth);
}

PF_PixelFormat PixelFormatOf(int depth)
{
    CheckDepth(depth);
    return depth == 8 ? PF_PixelFormat_ARGB32 : depth == 16 ? PF_PixelFormat_ARGB64 : PF_PixelFormat_ARGB128;
}

void CheckDepth(int depth)
{
    if (depth != 8 && depth != 16 && depth != 32)
        throw std::invalid_argument("bit depth must be 8, 16 or 32, not " + std::to_string(depth));
}

// A size of zero is allowed: the block is then at least the two guards, so data is not null and
// the world can still be registered.
World::World(A_long width, A_long height, int depth, A_long row_padding) : depth_(depth), row_padding_(row_padding)
{
    CheckDepth(depth);
    if (width < 0 || height < 0) throw std::invalid_argument("world size must not be negative");
    if (row_padding < 0 || row_padding % ChannelBytes(depth) != 0)
        throw std::invalid_argument("row padding must be a non-negative multiple of the channel size");
    // Computed in 64 bits so that the limits are tested before anything is narrowed to A_long. For
    // example, width 100 at 16 bits with 6 bytes of padding gives 100 × 8 + 6 = 806 bytes a row;
    // 10 rows and two guards make 8188 bytes.
    const int64_t rowbytes = int64_t{width} * BytesPerPixel(depth) + row_padding;
    if (rowbytes > std::numeric_limits<A_long>::max() || rowbytes * height > (int64_t{1} << 34))
        throw std::invalid_argument("world too large");
    storage_size_ = kGuardBytes + static_cast<size_t>(rowbytes * height) + kGuardBytes;
    // One pass over the memory: sentinels in the guards and row padding, zero in the pixels.
    storage_ = StorageCache::Instance().Take(storage_size_);
    // Left uninitialized on purpose: the guards, pixels and padding written below cover every
    // byte, whether the block is new or reused.
    if (!storage_) storage_ = std::make_unique_for_overwrite<std::byte[]>(storage_size_);
    std::memset(storage_.get(), static_cast<int>(kSentinel), kGuardBytes);
    std::memset(storage_.get() + storage_size_ - kGuardBytes, static_cast<int>(kSentinel), kGuardBytes);

    // Must come before the loop, since row() reads data and rowbytes from def_.
    FillWorldDef(storage_.get() + kGuardBytes, width, height, static_cast<A_long>(rowbytes));
    // Pixels start transparent black.
    const size_t used = static_cast<size_t>(width) * static_cast<size_t>(BytesPerPixel(depth));
    for (A_long y = 0; y < height; ++y) {
        std::memset(row(y), 0, used);
        std::memset(row(y) + used, static_cast<int>(kSentinel), static_cast<size_t>(row_padding));
    }
    // Comes last, so the world can be found only once its pixels are ready, and a throw above
    // leaves no entry behind.
    Register();
}

World World::Over(std::byte* pixels, A_long width, A_long height, int depth, A_long rowbytes)
{
    return World(pixels, width, height, depth, rowbytes);
}

// Leaves storage_ null, which marks the pixels as the caller's: nothing is freed or cached, and
// GuardsIntact has nothing to check. Unlike an owning world, it must be at least 1 × 1.
World::World(std::byte* pixels, A_long width, A_long height, int depth, A_long rowbytes) : depth_(depth)
{
    CheckDepth(depth);
    if (!pixels || width < 1 || height < 1 || rowbytes < int64_t{width} * BytesPerPixel(depth))
        throw std::invalid_argument("the pixels cannot hold the world");
    // Cannot overflow, because the check above has shown that the pixels of a row fit in rowbytes.
    row_padding_ = rowbytes - width * BytesPerPixel(depth);
    FillWorldDef(pixels, width, height, rowbytes);
    Register();
}

void World::FillWorldDef(std::byte* pixels, A_long width, A_long height, A_long rowbytes)
{
    // Only 16-bit worlds get the deep flag; a float world is told apart by its pixel format.
    def_.world_flags = PF_WorldFlag_WRITEABLE | (depth_ == 16 ? PF_WorldFlag_DEEP : 0);
    def_.data = pixels;
    def_.rowbytes = rowbytes;
    def_.width = width;
    def_.height = height;
    def_.extent_hint = PF_LRect{0, 0, width, height};
    def_.pix_aspect_ratio = PF_RationalScale{1, 1};
}

World::~World()
{
    // Unregistering comes first: once the block is in the cache, another thread's new world may
    // take it and register the same address.
    Unregister();
    StorageCache::Instance().Give(std::move(storage_), storage_size_);
}

World::World(World&& other) noexcept
    : depth_(other.depth_),
      row_padding_(other.row_padding_),
      storage_size_(other.storage_size_),
      storage_(std::move(other.storage_)),
      def_(other.def_)
{
    // Needs the data pointer, so it runs before the other world is emptied. With its data null,
    // that world's destructor then leaves the registry alone.
    if (def_.data) WorldRegistry::Instance().Rehome(def_.data, &other, this);
    other.def_ = PF_LayerDef{};
    other.storage_size_ = 0;
}

World& World::operator=(World&& other) noexcept
{
    if (this != &other) {
        // The world being replaced gives up its entry and memory in the same order as in the
        // destructor, before def_ is overwritten and its address lost.
        Unregister();
        StorageCache::Instance().Give(std::move(storage_), storage_size_);
        depth_ = other.depth_;
        row_padding_ = other.row_padding_;
        storage_size_ = other.storage_size_;
        storage_ = std::move(other.storage_);
        def_ = other.def_;
        if (def_.data) WorldRegistry::Instance().Rehome(def_.data, &other, this);
        other.def_ = PF_LayerDef{};
        other.storage_size_ = 0;
    }
    return *this;
}

void World::Register()
{
    if (def_.data) WorldRegistry::Instance().Add(def_.data, this);
}

void World::Unregister()
{
    if (def_.data) WorldRegistry::Instance().Remove(def_.data, this);
}

const World* World::Find(const PF_LayerDef* def)
{
    if (!def || !def->data) return nullptr;
    const World* world = WorldRegistry::Instance().Find(def->data);
    // The address alone is not enough: a def whose size or rowbytes was changed no longer
    // describes the registered world, and is refused.
    if (!world || world->width() != def->width || world->height() != def->height ||
        world->rowbytes() != def->rowbytes)
        return nullptr;
    return world;
}

void World::CheckPixelType(size_t size) const
{
    // Size is enough to tell the types apart, as the three depths have pixels of 4, 8 and 16
    // bytes.
    if (size != static_cast<size_t>(pixel_bytes()))
        throw std::logic_error("pixel type does not match the world's depth");
}

namespace {

// One pixel of a depth on the 0..1 scale.
template <class Pixel>
PixelValue ValueOf(const Pixel& p)
{
    if constexpr (std::is_same_v<Pixel, PF_Pixel>)
        return {p.alpha / 255.0, p.red / 255.0, p.green / 255.0, p.blue / 255.0};
    else if constexpr (std::is_same_v<Pixel, PF_Pixel16>)
        return {p.alpha / 32768.0, p.red / 32768.0, p.green / 32768.0, p.blue / 32768.0};
    else
        return {p.alpha, p.red, p.green, p.blue};
}

// A 0..1 value as a pixel of a depth: rounded, clamped for 8 and 16 bits.
template <class Pixel>
Pixel PixelOf(const PixelValue& v)
{
    // Adding 0.5 and taking the floor rounds to nearest. An 8-bit 128 becomes 128 / 255 × 32768 +
    // 0.5 = 16448.75, so 16448 in 16 bits; back again, 127.998 + 0.5 gives 128.
    if constexpr (std::is_same_v<Pixel, PF_Pixel>) {
        auto q = [](double c) { return static_cast<A_u_char>(std::floor(UnitClamped(c) * 255.0 + 0.5)); };
        return PF_Pixel{q(v.alpha), q(v.red), q(v.green), q(v.blue)};
    } else if constexpr (std::is_same_v<Pixel, PF_Pixel16>) {
        auto q = [](double c) { return static_cast<A_u_short>(std::floor(UnitClamped(c) * 32768.0 + 0.5)); };
        return PF_Pixel16{q(v.alpha), q(v.red), q(v.green), q(v.blue)};
    } else {
        return PF_PixelFloat{ToFloat(v.alpha), ToFloat(v.red), ToFloat(v.green), ToFloat(v.blue)};
    }
}

// f with the pixel type of a depth (a null pointer of it).
template <class F>
decltype(auto) WithPixelType(int depth, F&& f)
{
    // The pointer only carries a type and must not be read. f has to return the same type for all
    // three, and any depth other than 8 or 16 is taken as float, so depths are checked beforehand.
    switch (depth) {
    case 8: return f(static_cast<PF_Pixel*>(nullptr));
    case 16: return f(static_cast<PF_Pixel16*>(nullptr));
    default: return f(static_cast<PF_PixelFloat*>(nullptr));
    }
}

}  // namespace

PixelValue World::Get(A_long x, A_long y) const
{
    return WithPixelType(depth_, [&]<class Pixel>(Pixel*) { return ValueOf(at<Pixel>(x, y)); });
}

void World::Set(A_long x, A_long y, const PixelValue& v)
{
    WithPixelType(depth_, [&]<class Pixel>(Pixel*) { at<Pixel>(x, y) = PixelOf<Pixel>(v); });
}

void ConvertPixels(const World& source, A_long x, A_long y, A_long count, int depth, std::byte* out)
{
    CheckDepth(depth);
    if (count <= 0) return;
    // Comparing with width - x rather than adding x and count avoids overflow for a large count.
    if (x < 0 || y < 0 || y >= source.height() || count > source.width() - x)
        throw std::out_of_range("pixels beyond the world converted");
    const std::byte* in = source.row(y);
    WithPixelType(source.depth(), [&]<class From>(From*) {
        WithPixelType(depth, [&]<class To>(To*) {
            const From* from = reinterpret_cast<const From*>(in) + x;
            for (A_long i = 0; i < count; ++i) {
                const To p = PixelOf<To>(ValueOf(from[i]));
                // Copied as bytes, so out needs no particular alignment.
                std::memcpy(out + sizeof(To) * static_cast<size_t>(i), &p, sizeof p);
            }
        });
    });
}

void World::Fill(const PixelValue& value)
{
    if (width() == 0 || height() == 0) return;
    // The value is converted once, into the first pixel, and its bytes are copied to the rest. The
    // loop skips that pixel, since memcpy must not copy a place onto itself.
    Set(0, 0, value);
    const size_t bytes = static_cast<size_t>(pixel_bytes());
    for (A_long y = 0; y < height(); ++y)
        for (A_long x = 0; x < width(); ++x)
            if (x || y) std::memcpy(row(y) + bytes * static_cast<size_t>(x), row(0), bytes);
}

bool World::SamePixels(const World& other) const
{
    if (depth_ != other.depth_ || width() != other.width() || height() != other.height()) return false;
    const size_t bytes = static_cast<size_t>(width()) * static_cast<size_t>(pixel_bytes());
    for (A_long y = 0; y < height(); ++y)
        if (std::memcmp(row(y), other.row(y), bytes) != 0) return false;
    return true;
}

void World::Paste(const World& source, A_long x, A_long y)
{
    if (source.depth_ != depth_) throw std::invalid_argument("pasting a world of another depth");
    // Clips to this world, with source positions counted from (x, y). A source 10 wide pasted at x
    // = -3 into a world 5 wide gives left 0 and right 5, so its columns 3 to 7 are copied.
    const A_long left = std::max<A_long>(0, x), right = std::min<A_long>(width(), x + source.width());
    const A_long top = std::max<A_long>(0, y), bottom = std::min<A_long>(height(), y + source.height());
    if (left >= right || top >= bottom) return;
    const size_t bytes = static_cast<size_t>(pixel_bytes());
    for (A_long r = top; r < bottom; ++r)
        std::memcpy(row(r) + bytes * static_cast<size_t>(left), source.row(r - y) + bytes * static_cast<size_t>(left - x),
                    bytes * static_cast<size_t>(right - left));
}

bool World::GuardsIntact() const
{
    if (!storage_) return true;
    auto all_sentinel = [](const std::byte* p, size_t n) {
        return std::all_of(p, p + n, [](std::byte b) { return b == kSentinel; });
    };
    const std::byte* begin = storage_.get();
    const size_t body = static_cast<size_t>(def_.rowbytes) * static_cast<size_t>(def_.height);
    // The guards are checked first; the padding loop then covers the bytes between the used part
    // of each row and the next.
    if (!all_sentinel(begin, kGuardBytes) || !all_sentinel(begin + kGuardBytes + body, kGuardBytes)) return false;
    if (row_padding_ == 0) return true;
    const size_t used = static_cast<size_t>(width()) * static_cast<size_t>(pixel_bytes());
    for (A_long y = 0; y < height(); ++y)
        if (!all_sentinel(row(y) + used, static_cast<size_t>(row_padding_))) return false;
    return true;
}

World ConvertWorld(const World& source, int depth, A_long row_padding)
{
    World out(source.width(), source.height(), depth, row_padding);
    // At equal depth the bytes are copied, not converted, so 16-bit values above 32768 and the
    // exact bits of a NaN survive, which ConvertPixels would not keep.
    if (depth == source.depth()) {
        out.Paste(source, 0, 0);
        return out;
    }
    for (A_long y = 0; y < source.height(); ++y) ConvertPixels(source, 0, y, source.width(), depth, out.row(y));
    return out;
}

}  // namespace pilo
