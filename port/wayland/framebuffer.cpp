// Shared-memory buffers, each brought up to date where the tiles say it is behind.
#include "port/wayland/framebuffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

namespace port::wayland {
namespace {

// The compositor keeps one buffer while showing it and may hold another a while longer.
constexpr std::size_t MostBuffers = 4;

// The unused top byte set: XRGB leaves it to the compositor, and some copy it into
// screenshots as their alpha, where 0 would make the picture vanish.
constexpr std::uint32_t Opaque = 0xFF000000;

} // namespace

// Makes a memory file shared with the compositor, four bytes a pixel: 100 x 50 needs a stride of
// 400 and 20000 bytes. A failure returns before buffer and pixels are set, and freeBuffer then
// discards the object on valid().
ShmBuffer::ShmBuffer(wl_shm* shm, Size bufferSize) : size(bufferSize) {
    const std::int32_t stride = size.width * 4;
    bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(size.height);
    if (bytes == 0) return;
    const int fd = memfd_create("velorin-frame", MFD_CLOEXEC);
    if (fd < 0) return;
    if (ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
        close(fd);
        return;
    }
    void* data = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) {
        close(fd);
        return;
    }
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(bytes));
    buffer =
        wl_shm_pool_create_buffer(pool, 0, size.width, size.height, stride, WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the pool's memory alive and the mapping outlasts its descriptor, so both
    // can go now.
    wl_shm_pool_destroy(pool);
    close(fd);
    pixels = static_cast<std::uint32_t*>(data);
    // The release event carries this object's address, so a ShmBuffer must not move; Framebuffer
    // holds them by unique_ptr.
    static const wl_buffer_listener listener{
        .release = [](void* self, wl_buffer*) { static_cast<ShmBuffer*>(self)->busy = false; }};
    wl_buffer_add_listener(buffer, &listener, this);
}

ShmBuffer::~ShmBuffer() {
    if (buffer) wl_buffer_destroy(buffer);
    if (pixels) munmap(pixels, bytes);
}

// Starts over with a picture of at least 1 x 1 and no current buffers.
void Framebuffer::resize(Size logical, std::int32_t scale) {
    picture_.resize(std::max(logical.width, 1), std::max(logical.height, 1), 0);
    scale_ = std::max(scale, 1);
    for (auto& buffer : buffers_) {
        // The compositor may still be reading a busy buffer, so it is kept aside until its
        // release; freeBuffer drops it later.
        if (buffer->busy) retired_.push_back(std::move(buffer));
    }
    buffers_.clear();
    // Forgets the old buffers' tile records along with the buffers, as the two are matched by
    // index.
    tiles_ = {};
    tiles_.reset(size());
}

void Framebuffer::touch(const Rect& rect) {
    tiles_.touch(rect);
}

Framebuffer::~Framebuffer() = default;

// Prefers a released buffer and makes a new one while there are fewer than MostBuffers. Null means
// that all are busy or that making one failed.
ShmBuffer* Framebuffer::freeBuffer() {
    std::erase_if(retired_, [](const auto& buffer) { return !buffer->busy; });
    for (const auto& buffer : buffers_) {
        if (!buffer->busy) return buffer.get();
    }
    if (buffers_.size() >= MostBuffers) return nullptr;
    auto made =
        std::make_unique<ShmBuffer>(shm_, Size{picture_.width * scale_, picture_.height * scale_});
    if (!made->valid()) return nullptr;
    // Done just for a valid buffer, so the tiles' count stays in step with buffers_.
    tiles_.addBuffer();
    buffers_.push_back(std::move(made));
    return buffers_.back().get();
}

// Each picture pixel becomes a scale x scale block: crisp on a scaled output.
void Framebuffer::copy(ShmBuffer& buffer, const Rect& rect) const {
    const auto width = static_cast<std::size_t>(rect.width());
    const auto bufferWidth = static_cast<std::size_t>(buffer.size.width);
    for (std::int32_t y = rect.top; y < rect.bottom; ++y) {
        const std::uint32_t* source = picture_.row(y) + rect.left;
        // With scale 2 and a buffer 200 wide, picture pixel (5, 3) starts at 6 * 200 + 10 = 1210.
        std::uint32_t* first = buffer.pixels + static_cast<std::size_t>(y * scale_) * bufferWidth +
                               static_cast<std::size_t>(rect.left * scale_);
        if (scale_ == 1) {
            std::transform(source, source + width, first,
                           [](std::uint32_t pixel) { return pixel | Opaque; });
            continue;
        }
        std::uint32_t* target = first;
        for (std::size_t x = 0; x < width; ++x) {
            std::fill_n(target, scale_, source[x] | Opaque);
            target += scale_;
        }
        // The first row is already widened; the other scale - 1 rows of the block are copies of
        // it.
        for (std::int32_t repeat = 1; repeat < scale_; ++repeat) {
            std::copy(first, first + width * static_cast<std::size_t>(scale_),
                      first + static_cast<std::size_t>(repeat) * bufferWidth);
        }
    }
}

// False means nothing was attached and the changes stay recorded in the tiles for a later try. On
// success the caller still has to commit the surface.
bool Framebuffer::attach(wl_surface* surface) {
    ShmBuffer* buffer = freeBuffer();
    if (!buffer) return false;
    std::size_t index = 0;
    while (buffers_[index].get() != buffer) ++index;
    // Older compositors know damage in surface coordinates only.
    const std::uint32_t version = wl_surface_get_version(surface);
    // Brings this buffer up to date from the picture and reports damage to the surface. The index
    // must be the buffer's place in buffers_, as that is how the tiles know what it lacks.
    tiles_.commit(
        index, [&](const Rect& rect) { copy(*buffer, rect); },
        [&](const Rect& rect) {
            if (version >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION) {
                wl_surface_damage_buffer(surface, rect.left * scale_, rect.top * scale_,
                                         rect.width() * scale_, rect.height() * scale_);
            } else {
                // Picture pixels are surface coordinates, so no scaling here.
                wl_surface_damage(surface, rect.left, rect.top, rect.width(), rect.height());
            }
        });
    wl_surface_attach(surface, buffer->buffer, 0, 0);
    if (version >= WL_SURFACE_SET_BUFFER_SCALE_SINCE_VERSION) {
        wl_surface_set_buffer_scale(surface, scale_);
    }
    // From here the pixels belong to the compositor until its release event clears the flag.
    buffer->busy = true;
    return true;
}

} // namespace port::wayland
