#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace calden {

// Look-up results by path, bounded by the bytes they hold: a client that asks ever new (or
// ever longer) paths empties the cache instead of growing it without end. `SizeOf` tells the
// bytes a value holds beyond its own object.
template <typename Value, typename SizeOf>
class PathCache {
public:
    // Bytes counted for each entry besides its path and value: the map's own bookkeeping.
    static constexpr std::size_t kEntryOverhead = 64;

    explicit PathCache(std::size_t maxBytes) : maxBytes_(maxBytes) {}

    const Value* find(std::string_view path) const {
        const auto found = entries_.find(path);
        return found == entries_.end() ? nullptr : &found->second;
    }

    // Keeps `value` for `path` (not yet cached) unless the entry alone is over the bound; a
    // cache that would grow over its bound is emptied first.
    void insert(std::string_view path, Value value) {
        const std::size_t size = path.size() + SizeOf()(value) + kEntryOverhead;
        if (size > maxBytes_)
            return;
        if (bytes_ + size > maxBytes_)
            clear();
        entries_.emplace(std::string(path), std::move(value));
        bytes_ += size;
    }

    void clear() {
        entries_.clear();
        bytes_ = 0;
    }
    std::size_t bytes() const { return bytes_; }
    std::size_t size() const { return entries_.size(); }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view path) const {
            return std::hash<std::string_view>()(path);
        }
    };
    std::unordered_map<std::string, Value, Hash, std::equal_to<>> entries_;
    std::size_t maxBytes_;
    std::size_t bytes_ = 0;
};

} // namespace calden
