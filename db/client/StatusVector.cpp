/*
 * Turns a failed client-library status into an exception. ObjectStatus wraps a status from the
 * master interface, and its check passes the wrapper's error vector to the free check, so both
 * kinds of call fail with the same text, SQL code and first error code.
 */
#include "db/client/StatusVector.h"

#include <string>

#include "db/base/Errors.h"
#include "db/client/ClientLibrary.h"

namespace db {
namespace {

// A warning-only vector starts 1, 0 and so passes as success.
bool failed(const ISC_STATUS* status) { return status[0] == 1 && status[1] != 0; }

std::string interpretedText(const ClientApi& api, const ISC_STATUS* status)
{
    std::string text;
    char line[1024];
    // The library moves this copy on by one message a call; status itself stays at the start.
    const ISC_STATUS* cursor = status;
    while (api.interpret(line, sizeof line, &cursor) > 0) {
        if (!text.empty())
            text += "\r\n";
        text += line;
    }
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

EIBInterBaseError errorFromStatus(const ISC_STATUS* status, const char* operation)
{
    const ClientApi& api = ClientLibrary::api();
    return EIBInterBaseError(interpretedText(api, status), api.sqlcode(status),
                             static_cast<long>(status[1]), operation);
}

}  // namespace

void check(const ISC_STATUS* status, const char* operation)
{
    if (failed(status))
        throw errorFromStatus(status, operation);
}

ObjectStatus::ObjectStatus()
    : status_(ClientLibrary::api().get_master_interface()->getStatus()), wrapper_(status_)
{}

// The wrapper only points at the status, so this one call ends both.
ObjectStatus::~ObjectStatus() { status_->dispose(); }

bool ObjectStatus::failed() const
{
    return (wrapper_.getState() & Firebird::IStatus::STATE_ERRORS) != 0;
}

void ObjectStatus::check(const char* operation)
{
    if (failed())
        db::check(wrapper_.getErrors(), operation);
}

}  // namespace db
