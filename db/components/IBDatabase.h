#pragma once
// TIBDatabase: the one connection to one database.

#include <string>
#include <vector>

#include <ibase.h>

#include "db/base/Registry.h"
#include "db/client/Attachment.h"
#include "db/encoding/Charset.h"

namespace db {

class TIBTransaction;
class TIBQuery;

class TIBDatabase {
public:
    // Loads the client library on first use (throws EIBClientError when it
    // cannot be loaded). Not connected when made.
    TIBDatabase();
    // Detaches without committing and without throwing if still connected.
    ~TIBDatabase();
    TIBDatabase(const TIBDatabase&) = delete;
    TIBDatabase& operator=(const TIBDatabase&) = delete;

    std::string DatabaseName;
    // "name=value" lines; user_name and password are recognised, names
    // compared without regard to case, values taken as written.
    std::vector<std::string> Params;
    // The layer has no login dialog: with LoginPrompt set, open() refuses
    // rather than attach with credentials nobody was asked for.
    bool LoginPrompt = false;
    int SQLDialect = 1;
    // The code page of the connection (db/encoding/CodePage.h), as Firebird names a
    // character set; empty: the database's default character set, or for a
    // database whose default is NONE, SessionCodePage. It is the layer's
    // alone: the server is told nothing of it.
    std::string CharacterSet;
    std::string SessionCodePage = "UTF8";

    // Nothing when connected. Else refuses an empty name ("Database name is
    // missing"), a LoginPrompt it cannot honour and a CharacterSet that
    // cannot be a code page, then attaches with a parameter block of user
    // name and password only, reads the database's dialect and default
    // character set, and chooses the code page.
    void open();
    // Nothing when not connected. Else force-commits any active transaction
    // (falling back to a silent rollback), closes open queries, detaches.
    // A failing detach throws and leaves the database connected.
    void close();
    bool connected() const { return attachment_.handle != 0; }
    // For a connection that is gone, or whose transaction can be neither
    // committed nor rolled back: forgets the transactions, closes the
    // queries and detaches, ignoring any failure, so that the client library
    // frees what it can. Not connected afterwards.
    void releaseConnection();
    // True from releaseConnection() until open() succeeds again.
    bool connectionReleased() const { return released_; }

    // The database's own SQL dialect, read at open (1 when not reported).
    int dbSQLDialect() const { return dbSQLDialect_; }
    // The database's default character set name (e.g. "WIN1250", "NONE"),
    // read at open.
    const std::string& defaultCharacterSet() const { return defaultCharset_; }
    // The connection's code page, chosen at open: statement text is sent in
    // it, and text of character set NONE is read in it. Its name as Firebird
    // spells it ("WIN1250"), and its character-set id.
    const std::string& codePage() const { return codePage_; }
    int codePageId() const { return codePageId_; }

    // The attachment's handle, 0 while not connected. A copy: only open,
    // close and the release of a lost connection change it.
    isc_db_handle handle() const { return attachment_.handle; }
    // The same attachment with its object-API interface, for statements.
    const Attachment& attachment() const { return attachment_; }

    // Registration of the components that hang off this connection, so that
    // close() can end them. Called by their constructors and destructors.
    void attachTransaction(TIBTransaction* t);
    void detachTransaction(TIBTransaction* t);
    void attachQuery(TIBQuery* q);
    void detachQuery(TIBQuery* q);

private:
    // Detaches by the handle, which ends the interface with it; the handle
    // is 0 afterwards unless the detach failed.
    void detach(ISC_STATUS* status);

    Attachment attachment_;
    bool released_ = false;
    int dbSQLDialect_ = 1;
    std::string defaultCharset_ = "NONE";
    std::string codePage_ = "UTF8";
    int codePageId_ = charset::kUtf8;
    Registry<TIBTransaction> transactions_;
    Registry<TIBQuery> queries_;
};

}  // namespace db
