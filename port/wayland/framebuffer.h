#pragma once
// A surface's pixels: the picture the program has presented (at the surface's logical size),
// and the wl_shm buffers the compositor is shown, at the device size, each brought up to date
// only where it is behind. Private to port/wayland/.
#include "port/geometry.h"
#include "port/image.h"
#include "port/wayland/tile_damage.h"

#include <wayland-client.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace port::wayland {

// One shared-memory buffer the compositor reads from until it releases it.
struct ShmBuffer {
    ShmBuffer(wl_shm* shm, Size size);
    ~ShmBuffer();
    ShmBuffer(const ShmBuffer&) = delete;
    ShmBuffer& operator=(const ShmBuffer&) = delete;
    bool valid() const { return buffer != nullptr; }

    wl_buffer* buffer = nullptr;
    std::uint32_t* pixels = nullptr;
    std::size_t bytes = 0;
    Size size;
    bool busy = false;                // attached and not yet released
    std::vector<std::uint8_t> behind; // a flag a tile: the picture changed there since
};

class Framebuffer {
public:
    explicit Framebuffer(wl_shm* shm) : shm_(shm) {}
    ~Framebuffer();
    Framebuffer(const Framebuffer&) = delete;
    Framebuffer& operator=(const Framebuffer&) = delete;

    // A new picture of logical size, shown scale times larger; the old buffers go. Destroying the
    // framebuffer with a buffer still shown is for when its surface has gone.
    void resize(Size logical, std::int32_t scale);
    Size size() const { return {picture_.width, picture_.height}; }
    std::int32_t scale() const { return scale_; }
    Image& picture() { return picture_; }
    // The picture changed inside rect (logical pixels).
    void touch(const Rect& rect);
    void touchAll() { touch(picture_.bounds()); }
    // Something changed since the last commit.
    bool pending() const { return tiles_.pending(); }
    // Brings a free buffer up to date, attaches it to surface and damages what changed since the
    // last commit; the caller commits. False when every buffer is still with the compositor.
    bool attach(wl_surface* surface);

private:
    ShmBuffer* freeBuffer();
    void copy(ShmBuffer& buffer, const Rect& rect) const;

    wl_shm* shm_;
    Image picture_;
    std::int32_t scale_ = 1;
    TileDamage tiles_;
    std::vector<std::unique_ptr<ShmBuffer>> buffers_; // in the order tiles_ counts them
    // Buffers of an old size the compositor still holds: destroyed once it lets them go, so
    // that what it shows never becomes undefined.
    std::vector<std::unique_ptr<ShmBuffer>> retired_;
};

} // namespace port::wayland
