/*
 * Makes the benchmark's databases on disk and hands back their absolute paths. Two of them go
 * through one shared routine: a script is generated for a temporary path, isql-fb runs it, and the
 * finished file is renamed to its final name. The demo database comes from a shell script instead,
 * which writes straight to the final path. A file already under the final name is returned without
 * a look inside, so a changed script takes effect only once the old database is deleted.
 */
#include "BenchDatabase.h"

#include <QProcess>
#include <QStringList>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace bench {
namespace {

// The path as an SQL string literal: a quote in a folder's name must not end it.
std::string sqlString(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c;
        // A quote is added a second time, which is how SQL writes one inside a literal: the folder
        // o'hara becomes 'o''hara'.
        if (c == '\'')
            quoted += c;
    }
    return quoted + "'";
}

// Runs a tool with its arguments as they are (no shell), its output kept in
// logPath; throws when it fails.
void runTool(const QString& program, const QStringList& arguments, const std::string& logPath)
{
    QProcess tool;
    // Error output goes into the same log as normal output, so the file named in the exception
    // holds both.
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.setStandardOutputFile(QString::fromStdString(logPath));
    tool.start(program, arguments);
    // No time limit, since a fill may run for minutes. The wait also returns false when the
    // program could not be started, and the exit code has a meaning only after a normal exit,
    // hence the order of the tests.
    if (!tool.waitForFinished(-1) || tool.exitStatus() != QProcess::NormalExit
        || tool.exitCode() != 0)
        throw std::runtime_error(program.toStdString()
                                 + " could not make a benchmark database; see " + logPath);
}

// Rows get the ids 0 to rows - 1, and every value follows from the id, so each run yields the same
// table. Row 3, for example, has the city Pécs, the amount 3.75, a time of 08:00:03 and a null
// note. The terminator is switched to ^ because isql would otherwise end the statement at the
// first semicolon inside the block.
std::string fillScript(const std::string& path, int rows)
{
    return "create database " + sqlString(path)
           + " page_size 16384 default character set WIN1250;\n"
             "create table big (id integer not null primary key, name varchar(40),"
             " city char(20), amount numeric(15,2), created timestamp, note varchar(200));\n"
             "commit;\n"
             "set term ^;\n"
             "execute block as declare i integer = 0; begin\n"
             "  while (i < "
           + std::to_string(rows)
           + ") do begin\n"
             "    insert into big values (:i, 'Név ' || :i || ' Kovács Árpád',"
             "      case mod(:i, 4) when 0 then 'Budapest' when 1 then 'Győr'"
             "        when 2 then 'Szeged' else 'Pécs' end,"
             "      :i * 1.25, dateadd(:i second to timestamp '2024-01-01 08:00:00'),"
             "      case when mod(:i, 4) = 3 then null"
             "        else 'Megjegyzés a(z) ' || :i || '. sorhoz, árvíztűrő tükörfúrógép' end);\n"
             "    i = i + 1;\n"
             "  end\n"
             "end^\n"
             "set term ;^\n"
             "commit;\n";
}

// Both patterns fill 25,600 bytes exactly: 1,600 lines of 16 bytes for the text, 100 runs of the
// 256 byte values for the binary. Each doubling therefore continues the pattern without a break.
std::string blobScript(const std::string& path)
{
    std::string everyByte;
    for (int byte = 0; byte < 256; ++byte) {
        // Two hex digits and the terminating null.
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", byte);
        everyByte += hex;
    }
    // 25,600 bytes doubled eleven times: 50 MiB. The script runs with no
    // connection character set, so that a 25,600-byte string fits a VARCHAR.
    return "create database " + sqlString(path)
           + " page_size 16384 default character set UTF8;\n"
             "create table blobs (id integer, memo blob sub_type text,"
             " bin blob sub_type binary);\n"
             "commit;\n"
             "set term ^;\n"
             "execute block as\n"
             "  declare t blob sub_type text;\n"
             "  declare b blob sub_type binary;\n"
             "  declare i integer = 0;\n"
             "begin\n"
             "  t = rpad('', 25600, '0123456789abcde' || ascii_char(10));\n"
             "  b = rpad(cast('' as varchar(25600) character set octets), 25600, x'"
           + everyByte
           + "');\n"
             "  while (i < 11) do begin t = t || t; b = b || b; i = i + 1; end\n"
             "  insert into blobs values (1, :t, :b);\n"
             "end^\n"
             "set term ;^\n"
             "commit;\n";
}

// The database `name` under folder, made by the isql-fb script that
// scriptFor returns for a path, under a temporary name until it is complete.
// isqlOptions go before the script's.
template <class ScriptFor>
std::string madeOnce(const std::string& folder, const std::string& name, ScriptFor scriptFor,
                     const QStringList& isqlOptions)
{
    std::filesystem::create_directories(folder);
    const auto path = std::filesystem::absolute(folder + "/" + name).string();
    if (std::filesystem::exists(path))
        return path;
    const auto partial = path + ".partial";
    // A run that was broken off may have left this file behind, and create database refuses a file
    // that exists.
    std::filesystem::remove(partial);
    const auto script = folder + "/fill.sql";
    if (FILE* f = std::fopen(script.c_str(), "w")) {
        const auto text = scriptFor(partial);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    std::fprintf(stderr, "making %s once...\n", path.c_str());
    runTool("isql-fb",
            isqlOptions
                + QStringList{"-q", "-user", "SYSDBA", "-i", QString::fromStdString(script)},
            folder + "/fill.log");
    // Reached only when the tool reported success. Both names lie in the same folder, so this is a
    // plain rename and not a copy.
    std::filesystem::rename(partial, path);
    return path;
}

}  // namespace

std::string benchDatabase(const std::string& folder, int rows)
{
    // The row count is part of the name, so databases of different sizes lie side by side. The
    // script is sent as UTF-8, and the engine converts its accented letters to the table's
    // WIN1250.
    return madeOnce(folder, "big" + std::to_string(rows) + ".fdb",
                    [rows](const std::string& path) { return fillScript(path, rows); },
                    {"-ch", "UTF8"});
}

std::string blobDatabase(const std::string& folder)
{
    return madeOnce(folder, "blobs.fdb", blobScript, {});
}

std::string demoDatabase(const std::string& folder)
{
    std::filesystem::create_directories(folder);
    const auto path = std::filesystem::absolute(folder + "/demo.gdb").string();
    if (!std::filesystem::exists(path))
        runTool("bash",
                {LEKERDEZ_SOURCE_DIR "/scripts/make-demo-db.sh", QString::fromStdString(path)},
                folder + "/demo.log");
    return path;
}

}  // namespace bench
