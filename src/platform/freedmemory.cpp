#include "platform/freedmemory.h"

#include <cstdlib> // defines __GLIBC__ where it applies

#if defined(__GLIBC__)
#include <malloc.h>

namespace {

// The largest block glibc takes from its heap rather than mapping it alone
// (the most its adaptive threshold reaches): a large history's text fits, the
// parser's tree (reserved far larger than it fills) does not.
constexpr int reuseMappingThreshold = 32 * 1024 * 1024;
constexpr int reuseTrimThreshold = 1024 * 1024 * 1024;

} // namespace

FreedMemoryReuse::FreedMemoryReuse()
{
    mallopt(M_MMAP_THRESHOLD, reuseMappingThreshold);
    mallopt(M_TRIM_THRESHOLD, reuseTrimThreshold);
}

FreedMemoryReuse::~FreedMemoryReuse()
{
    // Setting a threshold ends glibc's adapting them, so they are left where
    // it would have taken them once a block that large was freed, not at its
    // starting values for the rest of the run: large buffers made again and
    // again (a window's backing store) then reuse the heap.
    mallopt(M_TRIM_THRESHOLD, 2 * reuseMappingThreshold);
    malloc_trim(0);
}

#else

FreedMemoryReuse::FreedMemoryReuse() = default;
FreedMemoryReuse::~FreedMemoryReuse() = default;

#endif
