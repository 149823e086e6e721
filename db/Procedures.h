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
// on: the returned notice says that the work was not committed.
std::optional<std::string> runStatement(TIBQuery& query, TIBTransaction& transaction,
                                        const std::vector<std::string>& lines);

// Closes the query, commits an active transaction, closes the database. A
// second failing commit of the same transaction ends as in runStatement and
// the database is closed all the same; the notice says so.
std::optional<std::string> disconnect(TIBDatabase& database, TIBTransaction& transaction,
                                      TIBQuery& query);

}  // namespace db
