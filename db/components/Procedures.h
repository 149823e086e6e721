#pragma once
// The three procedures the window calls on its database components.

#include <optional>
#include <string>
#include <vector>

namespace db {

class TIBDatabase;
class TIBTransaction;
class TIBQuery;

// Opens the database, then starts the transaction.
void connect(TIBDatabase& database, TIBTransaction& transaction);

// Closes the query, ensures a transaction, sets the text, commits (the
// previous run's work) and opens the query, which starts a new transaction.
// A commit that fails throws and keeps the transaction; when the same
// transaction fails to commit a second time, its work is rolled back (or,
// with the connection gone, the connection is released) and the run goes
// on: the returned notice says what became of the work, rolled back or, with
// the connection lost, not known. A rollback that fails too ends the run
// with its error. Ensuring a transaction connects again first when a
// give-up released the connection, on every run until one succeeds.
std::optional<std::string> runStatement(TIBQuery& query, TIBTransaction& transaction,
                                        const std::vector<std::string>& lines);

// Closes the query, commits an active transaction (rolls it back when a
// running statement was cancelled: statementWasCancelled), closes the
// database. A
// second failing commit of the same transaction ends as in runStatement,
// except that a failing rollback does not stop the close: the connection is
// released without ending the work. The notice says what happened.
std::optional<std::string> disconnect(TIBDatabase& database, TIBTransaction& transaction,
                                      TIBQuery& query);

}  // namespace db
