#pragma once

#include <cstddef>
#include <new>

namespace corvatrix {

// Memory for the large blocks of an event list. Blocks of 2 MiB and more are
// mapped on a huge-page boundary and marked for huge pages, so that filling a
// list of a million rows takes a few dozen page faults instead of tens of
// thousands; they are unmapped when let go.
inline constexpr std::size_t kHugePageSize = std::size_t(2) << 20;

// The size a request of `bytes` is given (large requests round up to whole huge pages).
std::size_t bulkSize(std::size_t bytes);
void* allocateBulk(std::size_t bytes);  // throws std::bad_alloc
void releaseBulk(void* block, std::size_t bytes);

template <typename T>
struct BulkAllocator {
    using value_type = T;
    BulkAllocator() = default;
    template <typename U>
    BulkAllocator(const BulkAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(allocateBulk(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { releaseBulk(p, n * sizeof(T)); }
    template <typename U>
    bool operator==(const BulkAllocator<U>&) const noexcept { return true; }
};

}  // namespace corvatrix
