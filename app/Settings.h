#pragma once
// The connection settings, read from the command line, the environment and a
// password file before any window system is reached, so a mistake ends the
// program with its message instead of a half-made window.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "db/base/ConnectionSettings.h"

namespace app {

// What the command line asks the program to do.
struct CommandLine {
    enum class Action {
        Run,    // open the window with settings
        Print,  // print text on stdout (help, version) and end with code 0
        Fail    // text is a message for the user; end with code 2
    };
    Action action = Action::Run;
    db::ConnectionSettings settings;
    QString text;
};

// Reads --database, --user, --password-file, --charset (refused unless it
// names a code page, db/encoding/CodePage.h), --help and --version from
// arguments (arguments[0] is the program) and ISC_USER / ISC_PASSWORD from
// environment. The options Qt's application object takes (-platform,
// -style, -session and the like) are left to it. The password is never taken
// from an argument, and no text this returns contains it. Call with an
// application object made: help and version texts name the application.
CommandLine parseCommandLine(const QStringList& arguments, const QProcessEnvironment& environment);

}  // namespace app
