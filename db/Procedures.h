#pragma once
// The three procedures the window calls on its database components.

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
void runStatement(TIBQuery& query, TIBTransaction& transaction,
                  const std::vector<std::string>& lines);

// Closes the query, commits an active transaction, closes the database.
void disconnect(TIBDatabase& database, TIBTransaction& transaction, TIBQuery& query);

}  // namespace db
