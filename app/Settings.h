#pragma once
// The connection settings, read from the command line, the environment and a
// password file before any window is made, so a mistake ends the program
// with a message on stderr instead of a half-made window.

#include <optional>

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "db/ConnectionSettings.h"

// What the command line asks the program to do.
struct CommandLine {
    enum class Action {
        Run,    // open the window with settings
        Print,  // print text on stdout (help, version) and end with code 0
        Fail    // print text on stderr and end with code 2
    };
    Action action = Action::Run;
    db::ConnectionSettings settings;
    QString text;
};

// Reads --database, --user, --password-file, --help and --version from
// arguments (arguments[0] is the program) and ISC_USER / ISC_PASSWORD from
// environment. The password is never taken from an argument, and no text
// this returns contains it. Call with an application object made: help and
// version texts name the application.
CommandLine parseCommandLine(const QStringList& arguments, const QProcessEnvironment& environment);

// The help or version text when arguments ask for one (and are otherwise
// well-formed), else nothing. Needs only a QCoreApplication, named as the
// program: these answers need no window system.
std::optional<QString> helpOrVersionText(const QStringList& arguments);
