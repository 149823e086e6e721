#pragma once
// The one place where a client-library status becomes an exception: the
// legacy calls' status vector, and the object API's status, which carries
// the same vector.

#include <ibase.h>

#include <firebird/Interface.h>

namespace db {

// Throws EIBInterBaseError when the status vector reports an error; does
// nothing on success or on a warning-only vector. The message is the
// client library's lines joined by CR LF, with a final "." removed.
void check(const ISC_STATUS* status, const char* operation);

// A status for calls of the object API, from the loaded library's master
// interface; disposed of with the object. One for each call sequence on one
// thread.
class ObjectStatus {
public:
    ObjectStatus();
    ~ObjectStatus();
    ObjectStatus(const ObjectStatus&) = delete;
    ObjectStatus& operator=(const ObjectStatus&) = delete;

    // What the object API's calls take; cleared before each use by the
    // wrapper itself.
    Firebird::CheckStatusWrapper* get() { return &wrapper_; }
    // Whether the last call failed.
    bool failed() const;
    // Throws as check() above when the last call failed.
    void check(const char* operation);

private:
    Firebird::IStatus* status_;
    Firebird::CheckStatusWrapper wrapper_;
};

}  // namespace db
