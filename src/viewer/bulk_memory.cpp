/*
 * Hands out memory for large blocks. Requests under kHugePageSize go to malloc; larger ones get an
 * anonymous mapping trimmed so it starts on a huge-page boundary. releaseBulk must get the byte
 * count the block was asked with, since that count alone picks free or munmap and the size to
 * unmap.
 */
#include "bulk_memory.h"

#include <cstdint>
#include <cstdlib>

#include <sys/mman.h>

namespace corvatrix {

namespace {

std::size_t roundUp(std::size_t value, std::size_t unit)
{
    return (value + unit - 1) / unit * unit;
}

}  // namespace

std::size_t bulkSize(std::size_t bytes)
{
    return bytes < kHugePageSize ? bytes : roundUp(bytes, kHugePageSize);
}

void* allocateBulk(std::size_t bytes)
{
    if (bytes < kHugePageSize) {
        // Zero bytes asks malloc for one, so a null result always means failure.
        if (void* block = std::malloc(bytes == 0 ? 1 : bytes))
            return block;
        throw std::bad_alloc();
    }
    const std::size_t size = bulkSize(bytes);
    // One spare huge page guarantees an aligned start inside the mapping: 3 MiB asks for 4 MiB
    // plus 2 MiB, so 6 MiB in all.
    const std::size_t span = size + kHugePageSize;
    void* area = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED)
        throw std::bad_alloc();
    // Keep the aligned middle of the mapping.
    const auto base = reinterpret_cast<std::uintptr_t>(area);
    const std::uintptr_t aligned = roundUp(base, kHugePageSize);
    if (aligned > base)
        munmap(area, aligned - base);
    if (const std::size_t tail = base + span - (aligned + size))
        munmap(reinterpret_cast<void*>(aligned + size), tail);
    void* block = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
    madvise(block, size, MADV_HUGEPAGE);
#endif
    return block;
}

void releaseBulk(void* block, std::size_t bytes)
{
    if (!block)
        return;
    if (bytes < kHugePageSize)
        std::free(block);
    else
        munmap(block, bulkSize(bytes));
}

}  // namespace corvatrix
