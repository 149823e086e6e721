#pragma once
// The benchmark run again as a child process for one figure, so that the
// figure starts from a fresh process.

#include <QProcess>
#include <QString>

#include <stdexcept>
#include <string>

namespace bench {

// Runs selfPath with flag, mode and database and returns what it printed.
// Its messages (Qt's warnings about the session among them) are shown only
// when it fails: a hundred runs would bury the figures.
inline std::string runChild(const std::string& selfPath, const char* flag, const std::string& mode,
                            const std::string& database)
{
    QProcess child;
    child.start(QString::fromStdString(selfPath),
                {flag, QString::fromStdString(mode), QString::fromStdString(database)});
    child.waitForFinished(120000);
    if (child.state() != QProcess::NotRunning || child.exitStatus() != QProcess::NormalExit
        || child.exitCode() != 0)
        throw std::runtime_error(std::string(flag) + " '" + mode
                                 + "' failed: " + child.readAllStandardError().toStdString());
    return child.readAllStandardOutput().toStdString();
}

}  // namespace bench
