#pragma once
// The values that open the connection. The password is a secret: it is
// never logged, shown or written anywhere.

#include <string>

namespace db {

struct ConnectionSettings {
    std::string databaseName = "database.gdb";
    std::string userName = "sysdba";
    std::string password;
    // The code page for text of character set NONE, as Firebird names a
    // character set; empty: chosen by the rule of db/encoding/CodePage.h.
    std::string characterSet;
};

}  // namespace db
