/*
 * Sets a soft resource limit to the process's current use plus the given room, and restores the
 * saved limit only if that succeeded.
 */
#include "MemoryCeiling.h"

#include <unistd.h>

#include <fstream>

#include "db/process/AddressSanitizer.h"

namespace {

#ifdef LEKERDEZ_ADDRESS_SANITIZER
constexpr int kLimit = RLIMIT_DATA;
#else
constexpr int kLimit = RLIMIT_AS;
#endif

// The size the limit counts (statm's first field, or its data size under
// AddressSanitizer).
std::uint64_t countedBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::uint64_t size = 0, resident = 0, shared = 0, text = 0, lib = 0, data = 0;
    statm >> size >> resident >> shared >> text >> lib >> data;
#ifdef LEKERDEZ_ADDRESS_SANITIZER
    size = data;
#endif
    // statm counts pages and the limit bytes: 1000 pages of 4096 bytes give 4096000.
    return size * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

}  // namespace

MemoryCeiling::MemoryCeiling(std::uint64_t room)
{
    if (::getrlimit(kLimit, &before_) != 0)
        return;
    rlimit limited = before_;
    // The hard limit stays, so the destructor may raise the soft one again.
    limited.rlim_cur = countedBytes() + room;
    holds_ = ::setrlimit(kLimit, &limited) == 0;
}

MemoryCeiling::~MemoryCeiling()
{
    if (holds_)
        ::setrlimit(kLimit, &before_);
}
