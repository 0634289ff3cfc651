#pragma once
// What changed in a picture, kept in tiles: since the last commit (the damage the compositor is
// told of), and since each buffer was last brought up to date (what must be copied into it
// before it is shown again). Knows nothing of Wayland. Private to port/wayland/.
#include "port/geometry.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace port::wayland {

class TileDamage {
public:
    // Logical pixels a side. Small enough that a star's few pixels cost little more than
    // themselves, large enough that the flags of a 4K screen are quickly looked through.
    static constexpr std::int32_t TileSize = 16;

    // A picture of size, with every buffer behind on all of it and all of it changed.
    void reset(Size size);
    // A new buffer, behind on everything; returns its index.
    std::size_t addBuffer();
    std::size_t buffers() const { return behind_.size(); }

    void touch(const Rect& rect);
    bool pending() const { return pending_; }

    // Brings buffer up to date: copy gets each tile it is behind on, then damage each run of
    // tiles along a row that changed since the last commit; both are cleared.
    void commit(std::size_t buffer, const std::function<void(const Rect&)>& copy,
                const std::function<void(const Rect&)>& damage);

private:
    Rect tileRect(std::int32_t column, std::int32_t row) const;
    std::size_t index(std::int32_t column, std::int32_t row) const {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
               static_cast<std::size_t>(column);
    }

    Size size_;
    std::int32_t columns_ = 0;
    std::int32_t rows_ = 0;
    std::vector<std::uint8_t> changed_;             // a flag a tile: since the last commit
    std::vector<std::vector<std::uint8_t>> behind_; // a flag a tile, for each buffer
    bool pending_ = false;
};

} // namespace port::wayland
