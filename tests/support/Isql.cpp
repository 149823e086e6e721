/*
 * Builds isql command lines and hands them to runChecked, which feeds the SQL to standard input
 * and throws when isql exits with an error. Running a script and creating a database share the
 * same base command and password environment. The version query needs neither, as it opens no
 * database.
 */
#include "Isql.h"

#include <cctype>
#include <stdexcept>
#include <vector>

#include "Process.h"

namespace testsupport {
namespace {

std::vector<std::string> isqlCommand(const Login& login)
{
    // With -bail isql stops at the first failing statement and exits with an error, which
    // runChecked needs to notice it.
    return {login.program, "-q", "-bail", "-user", login.user};
}

// The password goes through the environment, where the client library looks
// when the command line names none: every user of the machine can read a
// process's arguments.
Environment isqlEnvironment(const Login& login)
{
    if (login.password.empty())
        return {};
    return {"ISC_PASSWORD=" + login.password};
}

}  // namespace

std::string isql(const std::string& database, const std::string& sql, const Login& login,
                 const std::string& charset)
{
    std::vector<std::string> argv = isqlCommand(login);
    if (!charset.empty()) {
        argv.push_back("-ch");
        argv.push_back(charset);
    }
    argv.push_back(database);
    return runChecked(argv, sql, isqlEnvironment(login));
}

int firebirdMajor(const std::string& program)
{
    // "ISQL Version: LI-V4.0.5.3140 Firebird 4.0"
    const std::string out = runChecked({program, "-z"}, "quit;\n");
    // "Firebird 4.0" gives 4, as stoi stops at the dot. The digit check makes odd output throw
    // with its text included.
    const std::string marker = "Firebird ";
    const auto at = out.find(marker);
    if (at == std::string::npos || at + marker.size() >= out.size()
        || !std::isdigit(static_cast<unsigned char>(out[at + marker.size()])))
        throw std::runtime_error("no Firebird version in: " + out);
    return std::stoi(out.substr(at + marker.size()));
}

void createDatabase(const std::string& name, int dialect, const std::string& charset,
                    const Login& login)
{
    std::vector<std::string> argv = isqlCommand(login);
    argv.push_back("-sqldialect");
    argv.push_back(std::to_string(dialect));
    // The database does not exist yet, so it is named in the statement and not on the command
    // line.
    std::string sql =
        "set sql dialect " + std::to_string(dialect) + ";\ncreate database '" + name + "'";
    if (!login.password.empty())
        sql += " user '" + login.user + "' password '" + login.password + "'";
    sql += " default character set " + charset + ";\n";
    runChecked(argv, sql, isqlEnvironment(login));
}

}  // namespace testsupport
