#pragma once
// A limit on this process's memory a given room above what it maps when the
// limit is set, so that a test makes the same shortage on every machine,
// whatever its cores and free memory: RLIMIT_AS against the mapped size or,
// under AddressSanitizer, which maps terabytes at start and cannot run under
// an address-space limit, RLIMIT_DATA against the private writable size.
// The limit before is put back when the ceiling goes.

#include <sys/resource.h>

#include <cstdint>

class MemoryCeiling {
public:
    explicit MemoryCeiling(std::uint64_t room);
    ~MemoryCeiling();
    MemoryCeiling(const MemoryCeiling&) = delete;
    MemoryCeiling& operator=(const MemoryCeiling&) = delete;

    // False when the limit could not be set.
    bool holds() const { return holds_; }

private:
    rlimit before_{};
    bool holds_ = false;
};
