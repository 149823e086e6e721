#pragma once
// Reading the password from a file that only its owner can read.

#include <QString>
#include <string>

namespace app {

// The file's first line without its line end, in *password. Returns an
// empty string on success, else a message naming the file (never its
// contents). A file that its group or others may access is refused without
// being read, as ssh refuses a private key: anyone who can read it knows the
// password.
QString readPasswordFile(const QString& path, std::string* password);

}  // namespace app
