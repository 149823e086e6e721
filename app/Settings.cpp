#include "Settings.h"

#include <optional>

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>

#include "PasswordFile.h"
#include "db/encoding/CodePage.h"

namespace app {

namespace {

const QString kDatabaseOption = QStringLiteral("database");
const QString kUserOption = QStringLiteral("user");
const QString kPasswordFileOption = QStringLiteral("password-file");
const QString kCharsetOption = QStringLiteral("charset");
const QStringList kOptionsWithValue{kDatabaseOption, kUserOption, kPasswordFileOption,
                                    kCharsetOption};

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
        {kCharsetOption,
         QStringLiteral("The code page of text in character set NONE, by Firebird's name "
                        "(WIN1250, ISO8859_2, UTF8, ...). Default: the database's character "
                        "set; for a NONE database, the Windows code page of the session's "
                        "language (UTF8 where none applies)."),
         QStringLiteral("name")},
    });
}

CommandLine failure(const QString& message) { return {CommandLine::Action::Fail, {}, message}; }

CommandLine usageError(const QString& message)
{
    return failure(message + QStringLiteral("\nTry '--help' for more information."));
}

CommandLine printing(const QString& text) { return {CommandLine::Action::Print, {}, text}; }

// Options that Qt's application object takes for itself, as every Qt
// program does (a session manager restarts it with -session): they are left
// to it. Each is accepted with one dash or two, a value after "=" or as the
// next argument.
const QStringList kToolkitOptionsWithValue{
    QStringLiteral("style"),           QStringLiteral("stylesheet"),
    QStringLiteral("platform"),        QStringLiteral("platformpluginpath"),
    QStringLiteral("platformtheme"),   QStringLiteral("plugin"),
    QStringLiteral("qwindowgeometry"), QStringLiteral("qwindowicon"),
    QStringLiteral("qwindowtitle"),    QStringLiteral("session"),
    QStringLiteral("display"),         QStringLiteral("geometry"),
    QStringLiteral("qmljsdebugger"),   QStringLiteral("dialogs"),
    QStringLiteral("fontengine")};
const QStringList kToolkitFlags{QStringLiteral("widgetcount"), QStringLiteral("reverse")};

// The option's name without its dashes and value; empty for an argument
// that is not an option.
QString optionName(const QString& argument)
{
    if (!argument.startsWith(QLatin1Char('-')))
        return {};
    const qsizetype start = argument.startsWith(QLatin1String("--")) ? 2 : 1;
    return argument.mid(start).section(QLatin1Char('='), 0, 0);
}

// arguments without the toolkit's options; the value of one of the
// program's own options is never taken for one.
QStringList withoutToolkitOptions(const QStringList& arguments)
{
    QStringList kept = arguments.mid(0, 1);
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("--")) {
            kept += arguments.mid(i);
            break;
        }
        const QString name = optionName(argument);
        const bool valueFollows = !argument.contains(QLatin1Char('='));
        if (argument.startsWith(QLatin1String("--")) && kOptionsWithValue.contains(name)
            && valueFollows) {
            kept += arguments.mid(i, 2);
            ++i;
        } else if (kToolkitOptionsWithValue.contains(name)) {
            i += valueFollows ? 1 : 0;
        } else if (!kToolkitFlags.contains(name) || !valueFollows) {
            kept << argument;
        }
    }
    return kept;
}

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
    if (parser.isSet(kCharsetOption)) {
        settings.characterSet = parser.value(kCharsetOption).toStdString();
        const std::string refusal = db::codePageRefusal(settings.characterSet);
        if (!refusal.empty())
            return failure(QStringLiteral("--charset: %1.").arg(QString::fromStdString(refusal)));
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

CommandLine parseCommandLine(const QStringList& arguments, const QProcessEnvironment& environment)
{
    QCommandLineParser parser;
    addOptions(parser);
    if (!parser.parse(withoutToolkitOptions(arguments)))
        return usageError(parser.errorText());
    if (std::optional<QString> text = answerText(parser))
        return printing(*text);
    if (!parser.positionalArguments().isEmpty())
        return usageError(QStringLiteral("Unexpected argument '%1'.")
                              .arg(parser.positionalArguments().constFirst()));
    return settingsFrom(parser, environment);
}

}  // namespace app
