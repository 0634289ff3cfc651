// The saver presents a few small rectangles every frame, far more often than the compositor
// shows one: what it changed is gathered in tiles until the next commit, so that a commit
// costs what changed since the buffer it fills was last shown, whatever the size of the screen.
#include "port/wayland/tile_damage.h"

#include <algorithm>

namespace port::wayland {

void TileDamage::reset(Size size) {
    size_ = {std::max(size.width, 0), std::max(size.height, 0)};
    columns_ = (size_.width + TileSize - 1) / TileSize;
    rows_ = (size_.height + TileSize - 1) / TileSize;
    const auto tiles = static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_);
    changed_.assign(tiles, 1);
    for (auto& flags : behind_) flags.assign(tiles, 1);
    pending_ = tiles > 0;
}

std::size_t TileDamage::addBuffer() {
    behind_.emplace_back(changed_.size(), 1);
    return behind_.size() - 1;
}

void TileDamage::touch(const Rect& rect) {
    const Rect clipped = Intersect(rect, {0, 0, size_.width, size_.height});
    if (clipped.empty()) return;
    const std::int32_t right = (clipped.right - 1) / TileSize;
    const std::int32_t bottom = (clipped.bottom - 1) / TileSize;
    for (std::int32_t row = clipped.top / TileSize; row <= bottom; ++row) {
        for (std::int32_t column = clipped.left / TileSize; column <= right; ++column) {
            changed_[index(column, row)] = 1;
            for (auto& flags : behind_) flags[index(column, row)] = 1;
        }
    }
    pending_ = true;
}

Rect TileDamage::tileRect(std::int32_t column, std::int32_t row) const {
    return Intersect(
        {column * TileSize, row * TileSize, (column + 1) * TileSize, (row + 1) * TileSize},
        {0, 0, size_.width, size_.height});
}

void TileDamage::commit(std::size_t buffer, const std::function<void(const Rect&)>& copy,
                        const std::function<void(const Rect&)>& damage) {
    std::vector<std::uint8_t>& behind = behind_.at(buffer);
    for (std::int32_t row = 0; row < rows_; ++row) {
        for (std::int32_t column = 0; column < columns_; ++column) {
            if (!behind[index(column, row)]) continue;
            copy(tileRect(column, row));
            behind[index(column, row)] = 0;
        }
        for (std::int32_t column = 0; column < columns_;) {
            if (!changed_[index(column, row)]) {
                ++column;
                continue;
            }
            const std::int32_t first = column;
            while (column < columns_ && changed_[index(column, row)]) {
                changed_[index(column++, row)] = 0;
            }
            damage(Union(tileRect(first, row), tileRect(column - 1, row)));
        }
    }
    pending_ = false;
}

} // namespace port::wayland
