#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A set of byte strings (each under 4 GiB) kept in one block: a page of thousands of
// pictures asks it once or more per picture, where a node per name would cost an
// allocation and a cache miss each. Names compare exactly.
class TNameSet {
public:
    bool Contains(std::string_view name) const;
    // Adds name unless it is there already.
    void Insert(std::string_view name);

private:
    // Sixteen bytes, so that four slots share a cache line.
    struct TSlot {
        size_t offset = kEmpty;
        uint32_t hash = 0;
        uint32_t bytes = 0;
    };
    static constexpr size_t kEmpty = SIZE_MAX;

    static uint32_t HashOf(std::string_view name);
    bool Equal(const TSlot& slot, std::string_view name) const;
    const TSlot* Find(std::string_view name, uint32_t hash) const;
    void Grow();

    std::string bytes_;
    std::vector<TSlot> slots_;
    size_t count_ = 0;
};
