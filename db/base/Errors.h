#pragma once
// The exception family of the database layer, and which of the client
// library's error codes mean a lost connection. A status vector becomes one
// of these in StatusVector.h.

#include <stdexcept>
#include <string>
#include <utility>

#include <ibase.h>

namespace db {

// Any failure of the database layer. what() is the text the user sees.
class EDatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A check made by the layer itself, before or instead of a client-library call
// ("Transaction is active", "Empty SQL Statement", ...).
class EIBClientError : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

// A failure reported by the server or the client library.
class EIBInterBaseError : public EDatabaseError {
public:
    EIBInterBaseError(const std::string& message, long sqlCode, long ibErrorCode,
                      std::string operation = {})
        : EDatabaseError(message), sqlCode_(sqlCode), ibErrorCode_(ibErrorCode),
          operation_(std::move(operation))
    {}

    long sqlCode() const noexcept { return sqlCode_; }
    // The primary (first) error code of the status vector, e.g. 335544472.
    long ibErrorCode() const noexcept { return ibErrorCode_; }
    // The client-library call that failed ("isc_dsql_prepare"); not part of what().
    const std::string& operation() const noexcept { return operation_; }

private:
    long sqlCode_;
    long ibErrorCode_;
    std::string operation_;
};

// True for the primary error codes that mean the connection is gone for
// good (network failures and shutdowns): the server has ended or will end
// its transactions itself, and no call on its handles can succeed again.
bool connectionLost(long ibErrorCode);

}  // namespace db
