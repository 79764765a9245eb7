#include "platform/freedmemory.h"

#include <cstdlib> // defines __GLIBC__ where it applies

#if defined(__GLIBC__)
#include <malloc.h>

namespace {

// glibc's defaults.
constexpr int defaultThreshold = 128 * 1024;
// The largest block glibc takes from its heap rather than mapping it alone:
// a large history's text fits, the parser's tree (reserved far larger than
// it fills) does not.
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
    mallopt(M_MMAP_THRESHOLD, defaultThreshold);
    mallopt(M_TRIM_THRESHOLD, defaultThreshold);
    malloc_trim(0);
}

#else

FreedMemoryReuse::FreedMemoryReuse() = default;
FreedMemoryReuse::~FreedMemoryReuse() = default;

#endif
