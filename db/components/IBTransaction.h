#pragma once
// TIBTransaction: the one transaction on the connection.

#include <string>
#include <vector>

#include <ibase.h>

#include <firebird/Interface.h>

#include "db/base/Registry.h"

namespace db {

class Statement;
class TIBDatabase;
class TIBQuery;

class TIBTransaction {
public:
    TIBTransaction();
    // Rolls back a still-active transaction without throwing; never commits.
    ~TIBTransaction();
    TIBTransaction(const TIBTransaction&) = delete;
    TIBTransaction& operator=(const TIBTransaction&) = delete;

    // Sets the one database of the transaction and registers with it.
    void setDefaultDatabase(TIBDatabase* database);
    TIBDatabase* defaultDatabase() const { return database_; }

    // Parameter names ("write", "consistency", "read", "concurrency", ...)
    // that make the transaction parameter block.
    std::vector<std::string> Params{"write", "consistency"};

    // Refuses when active ("Transaction is active") or when the database is
    // not connected ("Cannot perform operation -- DB is not open").
    void startTransaction();
    // Refuses when not active ("Transaction is not active"); closes and
    // unprepares the queries on this transaction, then commits for good. A
    // failing commit throws and leaves the transaction active.
    void commit();
    // True while the live transaction has already failed to commit once.
    bool commitFailed() const { return commitFailed_ && inTransaction(); }
    // Refuses when not active; closes the queries, then rolls back.
    void rollback();
    // True exactly while the server transaction handle is live. A COMMIT or
    // ROLLBACK run as a statement clears the handle, and this follows it.
    bool inTransaction() const { return handle_ != 0; }

    // The server transaction's handle, 0 while none is live. A copy: only
    // this class changes it.
    isc_tr_handle handle() const { return handle_; }
    // The same transaction as the object API knows it, for statements; null
    // while none is live. It lives as long as the handle.
    Firebird::ITransaction* object() const { return object_; }
    // Executes a prepared statement in this transaction (see
    // Statement::execute). A COMMIT or ROLLBACK statement ends the
    // transaction, and inTransaction() follows.
    void execute(Statement& statement, bool singleton);

    // The transaction parameter block made from Params (3, 9, 1 by default).
    std::string parameterBlock() const;

    void attachQuery(TIBQuery* q);
    void detachQuery(TIBQuery* q);

private:
    // Only the database ends its transactions by force, when its connection
    // closes or has gone.
    friend class TIBDatabase;
    // When live: commits, else rolls back, else forgets the handle (the
    // detach then ends the transaction). Throws nothing the layer raises.
    void endByForce();
    // When live: rolls back, else forgets the handle.
    void rollBackOrForget();
    // Forgets the server handle, for a connection that is gone: the server
    // has ended the transaction itself.
    void forgetHandle()
    {
        handle_ = 0;
        object_ = nullptr;
    }
    void closeQueries();

    TIBDatabase* database_ = nullptr;
    isc_tr_handle handle_ = 0;
    Firebird::ITransaction* object_ = nullptr;
    bool commitFailed_ = false;
    Registry<TIBQuery> queries_;
};

}  // namespace db
