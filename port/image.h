#pragma once
#include "port/geometry.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace port {

// Pixel storage of a large image starting on a page (a small one on a cache line): where two
// frames sit relative to each other then never depends on the heap, and a copy between them
// never runs at a distance the processor takes for a dependency (rows 16 bytes apart modulo
// 4 KiB made a whole-frame copy 3.5 times slower).
template <class T> struct PageAligned {
    using value_type = T;
    PageAligned() = default;
    template <class U> constexpr PageAligned(const PageAligned<U>&) noexcept {}
    static std::align_val_t AlignmentFor(std::size_t n) {
        return std::align_val_t{n * sizeof(T) >= 65536 ? 4096u : 64u};
    }
    T* allocate(std::size_t n) {
        return static_cast<T*>(::operator new(n * sizeof(T), AlignmentFor(n)));
    }
    void deallocate(T* p, std::size_t n) noexcept { ::operator delete(p, AlignmentFor(n)); }
    friend bool operator==(const PageAligned&, const PageAligned&) { return true; }
};
using Pixels = std::vector<std::uint32_t, PageAligned<std::uint32_t>>;

// A plain 32-bit pixel buffer, 0x00RRGGBB, rows top to bottom with no padding. Windows present
// these; nothing per pixel crosses the port boundary.
struct Image {
    std::int32_t width = 0;
    std::int32_t height = 0;
    Pixels pixels;

    Image() = default;
    Image(std::int32_t w, std::int32_t h, Colour fill = 0)
        : width(w), height(h),
          pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill) {}

    void resize(std::int32_t w, std::int32_t h, Colour fill = 0) {
        width = w < 0 ? 0 : w;
        height = h < 0 ? 0 : h;
        const std::size_t count =
            static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        // Far smaller than before: the memory goes back rather than wait for a larger size.
        if (count < pixels.capacity() / 2)
            Pixels(count, fill).swap(pixels);
        else
            pixels.assign(count, fill);
    }
    bool contains(std::int32_t x, std::int32_t y) const {
        return static_cast<std::uint32_t>(x) < static_cast<std::uint32_t>(width) &&
               static_cast<std::uint32_t>(y) < static_cast<std::uint32_t>(height);
    }
    std::uint32_t* row(std::int32_t y) {
        return pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    }
    const std::uint32_t* row(std::int32_t y) const {
        return pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    }
    std::uint32_t at(std::int32_t x, std::int32_t y) const { return row(y)[x]; }
    Rect bounds() const { return {0, 0, width, height}; }
};

// Copies the rows (at least one) of a block width pixels wide between two images, each row at
// its image's stride from the last. A frame's changes are a few hundred such blocks of a star's
// few pixels: inline, and with the width's test made once for the block, each of those costs
// little more than its moves.
[[gnu::always_inline]] inline void CopyRows(std::uint32_t* out, std::size_t outStride,
                                            const std::uint32_t* in, std::size_t inStride,
                                            std::size_t width, std::int32_t rows) {
    if (width == 2 && rows == 2) {
        // Most blocks: a lone dot, a move a row.
        std::uint64_t upper, lower;
        std::memcpy(&upper, in, sizeof upper);
        std::memcpy(&lower, in + inStride, sizeof lower);
        std::memcpy(out, &upper, sizeof upper);
        std::memcpy(out + outStride, &lower, sizeof lower);
    } else if (width == 2) {
        do {
            std::uint64_t both;
            std::memcpy(&both, in, sizeof both);
            std::memcpy(out, &both, sizeof both);
            in += inStride;
            out += outStride;
        } while (--rows > 0);
    } else if (width >= 3 && width <= 4) {
        const std::size_t tail = width - 2;
        do {
            std::uint64_t head, last;
            std::memcpy(&head, in, sizeof head);
            std::memcpy(&last, in + tail, sizeof last);
            std::memcpy(out, &head, sizeof head);
            std::memcpy(out + tail, &last, sizeof last);
            in += inStride;
            out += outStride;
        } while (--rows > 0);
    } else {
        do {
            std::memcpy(out, in, width * sizeof(std::uint32_t));
            in += inStride;
            out += outStride;
        } while (--rows > 0);
    }
}

} // namespace port
