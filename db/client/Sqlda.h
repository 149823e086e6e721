#pragma once
// Sqlda: the one owner of an XSQLDA and of the data and indicator buffers its
// variables point into. Move-only; the memory lives as long as the object.

#include <cstddef>
#include <memory>

#include <ibase.h>

namespace db {

class Sqlda {
public:
    // Room for capacity variables (at least one), none described yet.
    explicit Sqlda(int capacity = 1);

    XSQLDA* get() { return da_.get(); }
    const XSQLDA* get() const { return da_.get(); }
    // Variables the last prepare or describe reported.
    int count() const { return da_->sqld; }
    // True when every reported variable fits in the allocated room.
    bool fits() const { return da_->sqld <= da_->sqln; }
    XSQLVAR& var(int i) { return da_->sqlvar[i]; }
    const XSQLVAR& var(int i) const { return da_->sqlvar[i]; }

    // Gives every reported variable a data buffer (sqllen bytes, 2 more for
    // VARCHAR's length) and an indicator. Call after the final describe.
    void allocateBuffers();
    // Marks every variable as a NULL value of its described type.
    void bindAllNull();

private:
    struct FreeXsqlda {
        void operator()(XSQLDA* p) const noexcept;
    };
    std::unique_ptr<XSQLDA, FreeXsqlda> da_;
    std::unique_ptr<std::byte[]> buffer_;
};

}  // namespace db
