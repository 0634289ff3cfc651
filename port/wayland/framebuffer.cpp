// Shared-memory buffers and the tiles they are behind on. The saver presents a few small
// rectangles every frame, far more often than the compositor shows one; what it changed is
// gathered in tiles until the next commit, so that a commit costs what changed since the buffer
// it fills was last shown, whatever the size of the screen.
#include "port/wayland/framebuffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

namespace port::wayland {
namespace {

// Logical pixels a side. Small enough that a star's few pixels cost little more than
// themselves, large enough that the flags of a 4K screen are quickly looked through.
constexpr std::int32_t TileSize = 16;

// The compositor keeps one buffer while showing it and may hold another a while longer.
constexpr std::size_t MostBuffers = 4;

// The unused top byte set: XRGB leaves it to the compositor, and some copy it into
// screenshots as their alpha, where 0 would make the picture vanish.
constexpr std::uint32_t Opaque = 0xFF000000;

} // namespace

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
    wl_shm_pool_destroy(pool);
    close(fd);
    pixels = static_cast<std::uint32_t*>(data);
    static const wl_buffer_listener listener{
        .release = [](void* self, wl_buffer*) { static_cast<ShmBuffer*>(self)->busy = false; }};
    wl_buffer_add_listener(buffer, &listener, this);
}

ShmBuffer::~ShmBuffer() {
    if (buffer) wl_buffer_destroy(buffer);
    if (pixels) munmap(pixels, bytes);
}

void Framebuffer::resize(Size logical, std::int32_t scale) {
    picture_.resize(std::max(logical.width, 1), std::max(logical.height, 1), 0);
    scale_ = std::max(scale, 1);
    columns_ = (picture_.width + TileSize - 1) / TileSize;
    rows_ = (picture_.height + TileSize - 1) / TileSize;
    damage_.assign(static_cast<std::size_t>(columns_ * rows_), 1);
    pending_ = true;
    buffers_.clear();
}

void Framebuffer::touch(const Rect& rect) {
    const Rect clipped = Intersect(rect, picture_.bounds());
    if (clipped.empty()) return;
    const std::int32_t right = (clipped.right - 1) / TileSize;
    const std::int32_t bottom = (clipped.bottom - 1) / TileSize;
    for (std::int32_t row = clipped.top / TileSize; row <= bottom; ++row) {
        for (std::int32_t column = clipped.left / TileSize; column <= right; ++column) {
            const auto index = static_cast<std::size_t>(row * columns_ + column);
            damage_[index] = 1;
            for (const auto& buffer : buffers_) buffer->behind[index] = 1;
        }
    }
    pending_ = true;
}

Rect Framebuffer::tileRect(std::int32_t column, std::int32_t row) const {
    return Intersect(
        {column * TileSize, row * TileSize, (column + 1) * TileSize, (row + 1) * TileSize},
        picture_.bounds());
}

ShmBuffer* Framebuffer::freeBuffer() {
    for (const auto& buffer : buffers_) {
        if (!buffer->busy) return buffer.get();
    }
    if (buffers_.size() >= MostBuffers) return nullptr;
    auto made =
        std::make_unique<ShmBuffer>(shm_, Size{picture_.width * scale_, picture_.height * scale_});
    if (!made->valid()) return nullptr;
    made->behind.assign(static_cast<std::size_t>(columns_ * rows_), 1);
    buffers_.push_back(std::move(made));
    return buffers_.back().get();
}

// Each picture pixel becomes a scale x scale block: crisp on a scaled output.
void Framebuffer::copyTile(ShmBuffer& buffer, const Rect& tile) const {
    const auto width = static_cast<std::size_t>(tile.width());
    for (std::int32_t y = tile.top; y < tile.bottom; ++y) {
        const std::uint32_t* source = picture_.row(y) + tile.left;
        std::uint32_t* first = buffer.pixels +
                               static_cast<std::size_t>(y * scale_) * buffer.size.width +
                               static_cast<std::size_t>(tile.left * scale_);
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
        for (std::int32_t repeat = 1; repeat < scale_; ++repeat) {
            std::copy(first, first + width * static_cast<std::size_t>(scale_),
                      first + static_cast<std::size_t>(repeat) * buffer.size.width);
        }
    }
}

bool Framebuffer::attach(wl_surface* surface) {
    ShmBuffer* buffer = freeBuffer();
    if (!buffer) return false;
    for (std::int32_t row = 0; row < rows_; ++row) {
        for (std::int32_t column = 0; column < columns_; ++column) {
            auto& behind = buffer->behind[static_cast<std::size_t>(row * columns_ + column)];
            if (behind) copyTile(*buffer, tileRect(column, row));
            behind = 0;
        }
        // What changed since the last commit, a run of tiles along the row at a time.
        for (std::int32_t column = 0; column < columns_;) {
            const auto flag = [&](std::int32_t at) -> std::uint8_t& {
                return damage_[static_cast<std::size_t>(row * columns_ + at)];
            };
            if (!flag(column)) {
                ++column;
                continue;
            }
            const std::int32_t first = column;
            while (column < columns_ && flag(column)) flag(column++) = 0;
            const Rect run = Union(tileRect(first, row), tileRect(column - 1, row));
            wl_surface_damage_buffer(surface, run.left * scale_, run.top * scale_,
                                     run.width() * scale_, run.height() * scale_);
        }
    }
    wl_surface_attach(surface, buffer->buffer, 0, 0);
    wl_surface_set_buffer_scale(surface, scale_);
    buffer->busy = true;
    pending_ = false;
    return true;
}

} // namespace port::wayland
