/*
 * Opens the file once, checks the open descriptor and only then reads its first line. Each failure
 * returns early with its message. *password is assigned last, so a failure leaves it unchanged.
 */
#include "PasswordFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

namespace app {

namespace {

QString cannotRead(const QString& path, int error)
{
    return QStringLiteral("Cannot read the password file \"%1\": %2.")
        .arg(path, QString::fromLocal8Bit(std::strerror(error)));
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

QString readPasswordFile(const QString& path, std::string* password)
{
    // The mode is checked on the opened file itself, so the file read is the
    // file checked even if the name is swapped in between.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return cannotRead(path, errno);
    // The stream owns fd from here; only when fdopen fails must it be closed by hand.
    std::unique_ptr<std::FILE, FileCloser> file(::fdopen(fd, "r"));
    if (!file) {
        // close may change errno, so the reason is kept first.
        const int error = errno;
        ::close(fd);
        return cannotRead(path, error);
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return cannotRead(path, errno);
    if (!S_ISREG(status.st_mode))
        return QStringLiteral("The password file \"%1\" is not a regular file.").arg(path);
    // Mode 0640 leaves 040 here and is refused, shown as "0640"; 0600 leaves 0.
    if ((status.st_mode & 077) != 0)
        return QStringLiteral("The password file \"%1\" can be read by other users "
                              "(permissions %2), so it is refused. "
                              "Make it private with: chmod 600 \"%1\"")
            .arg(path)
            .arg(status.st_mode & 0777, 4, 8, QLatin1Char('0'));
    std::string line;
    // An int keeps EOF apart from byte 0xFF; an empty file gives an empty password.
    for (int c = std::fgetc(file.get()); c != EOF && c != '\n'; c = std::fgetc(file.get()))
        line.push_back(static_cast<char>(c));
    // A read error also ends the loop with EOF, so the two are told apart here.
    if (std::ferror(file.get()))
        return cannotRead(path, errno);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    *password = std::move(line);
    return {};
}

}  // namespace app
