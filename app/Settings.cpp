#include "Settings.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>

#include "PasswordFile.h"

namespace {

const QString kDatabaseOption = QStringLiteral("database");
const QString kUserOption = QStringLiteral("user");
const QString kPasswordFileOption = QStringLiteral("password-file");

// The program's options, help and version among them.
void addOptions(QCommandLineParser& parser)
{
    parser.addHelpOption();
    parser.addVersionOption();
    parser.setApplicationDescription(
        QStringLiteral("Runs SQL statements against one Firebird database and shows the rows.\n"
                       "The password comes from the ISC_PASSWORD environment variable or from a\n"
                       "password file that only its owner can read; never from an argument."));
    parser.addOptions({
        {kDatabaseOption, QStringLiteral("The database to open (default: database.gdb)."),
         QStringLiteral("name")},
        {kUserOption, QStringLiteral("The user name (default: ISC_USER, else sysdba)."),
         QStringLiteral("name")},
        {kPasswordFileOption,
         QStringLiteral("Read the password from the first line of file (mode 600)."),
         QStringLiteral("file")},
    });
}

CommandLine failure(const QString& message)
{
    return {CommandLine::Action::Fail,
            {},
            QStringLiteral("%1: %2\n").arg(QCoreApplication::applicationName(), message)};
}

CommandLine usageError(const QString& message)
{
    return failure(message + QStringLiteral("\nTry '--help' for more information."));
}

CommandLine printing(const QString& text) { return {CommandLine::Action::Print, {}, text}; }

// Fills settings from the parsed options; returns a failure for a password
// file that cannot be used.
CommandLine settingsFrom(const QCommandLineParser& parser, const QProcessEnvironment& environment)
{
    CommandLine result;
    db::ConnectionSettings& settings = result.settings;
    if (parser.isSet(kDatabaseOption))
        settings.databaseName = parser.value(kDatabaseOption).toStdString();
    if (parser.isSet(kUserOption))
        settings.userName = parser.value(kUserOption).toStdString();
    else if (const QString user = environment.value(QStringLiteral("ISC_USER")); !user.isEmpty())
        settings.userName = user.toStdString();
    if (parser.isSet(kPasswordFileOption)) {
        const QString error =
            readPasswordFile(parser.value(kPasswordFileOption), &settings.password);
        if (!error.isEmpty())
            return failure(error);
    } else {
        settings.password = environment.value(QStringLiteral("ISC_PASSWORD")).toStdString();
    }
    return result;
}

// The help or version text when the parsed options ask for one.
std::optional<QString> answerText(const QCommandLineParser& parser)
{
    // --help-all comes with the help option; Qt's own options are not ours
    // to list, so it shows the same text.
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all")))
        return parser.helpText();
    if (parser.isSet(QStringLiteral("version")))
        return QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(),
                                             QCoreApplication::applicationVersion());
    return std::nullopt;
}

}  // namespace

std::optional<QString> helpOrVersionText(const QStringList& arguments)
{
    QCommandLineParser parser;
    addOptions(parser);
    if (!parser.parse(arguments))
        return std::nullopt;
    return answerText(parser);
}

CommandLine parseCommandLine(const QStringList& arguments, const QProcessEnvironment& environment)
{
    QCommandLineParser parser;
    addOptions(parser);
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    if (std::optional<QString> text = answerText(parser))
        return printing(*text);
    if (!parser.positionalArguments().isEmpty())
        return usageError(QStringLiteral("Unexpected argument '%1'.")
                              .arg(parser.positionalArguments().constFirst()));
    return settingsFrom(parser, environment);
}
