/*
 * Allocates an XSQLDA and carves the data and indicator slots of its variables out of a single
 * buffer. The order is construct, describe, allocateBuffers, then bindAllNull, which writes
 * through the indicator pointers that allocateBuffers set.
 */
#include "db/client/Sqlda.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace db {
namespace {

constexpr std::size_t kAlign = alignof(std::max_align_t);

std::size_t aligned(std::size_t n) { return (n + kAlign - 1) / kAlign * kAlign; }

std::size_t dataBytes(const XSQLVAR& v)
{
    const std::size_t n = static_cast<std::size_t>(std::max<short>(v.sqllen, 1));
    // The low bit of sqltype marks a nullable column and is masked off before the comparison.
    return (v.sqltype & ~1) == SQL_VARYING ? n + 2 : n;
}

}  // namespace

void Sqlda::FreeXsqlda::operator()(XSQLDA* p) const noexcept { std::free(p); }

Sqlda::Sqlda(int capacity)
{
    capacity = std::max(capacity, 1);
    auto* raw = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(capacity)));
    if (raw == nullptr)
        throw std::bad_alloc();
    raw->version = SQLDA_VERSION1;
    raw->sqln = static_cast<short>(capacity);
    da_.reset(raw);
}

void Sqlda::allocateBuffers()
{
    // With 16-byte alignment a VARCHAR of 10 bytes takes 12, rounded to 16, plus 16 for its
    // indicator. The loop that hands out the slots must step by these same sizes, or the last ones
    // would run past the buffer.
    std::size_t total = 0;
    for (int i = 0; i < count(); ++i)
        total += aligned(dataBytes(var(i))) + aligned(sizeof(short));
    buffer_ = std::make_unique<std::byte[]>(std::max<std::size_t>(total, 1));
    std::byte* p = buffer_.get();
    for (int i = 0; i < count(); ++i) {
        XSQLVAR& v = var(i);
        v.sqldata = reinterpret_cast<ISC_SCHAR*>(p);
        p += aligned(dataBytes(v));
        v.sqlind = reinterpret_cast<ISC_SHORT*>(p);
        p += aligned(sizeof(short));
    }
}

void Sqlda::bindAllNull()
{
    for (int i = 0; i < count(); ++i) {
        XSQLVAR& v = var(i);
        // The server reads the indicator only when the type says nullable.
        v.sqltype = static_cast<short>(v.sqltype | 1);
        *v.sqlind = -1;
    }
}

}  // namespace db
