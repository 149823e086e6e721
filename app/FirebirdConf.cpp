#include "FirebirdConf.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>

#include "db/encoding/AsciiCase.h"

namespace app {

namespace {

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::string_view unquoted(std::string_view value)
{
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return value.substr(1, value.size() - 2);
    return value;
}

bool startsWithWord(std::string_view line, std::string_view word)
{
    return line.size() > word.size() && db::equalsIgnoringCase(line.substr(0, word.size()), word)
           && (line[word.size()] == ' ' || line[word.size()] == '\t');
}

// The names Firebird accepts for each ServerMode, old and new.
FileSharing sharingOf(std::string_view mode)
{
    for (const char* name : {"Super", "ThreadedDedicated"})
        if (db::equalsIgnoringCase(mode, name))
            return FileSharing::Exclusive;
    for (const char* name : {"SuperClassic", "ThreadedShared", "Classic", "MultiProcess"})
        if (db::equalsIgnoringCase(mode, name))
            return FileSharing::Shared;
    return FileSharing::Unknown;
}

}  // namespace

std::string firebirdConfPath()
{
    if (const char* root = std::getenv("FIREBIRD"); root != nullptr && *root != '\0')
        return std::string(root) + "/firebird.conf";
    return LEKERDEZ_FIREBIRD_ROOT "/firebird.conf";
}

namespace {

// Firebird reads an included file where the include stands, so a setting
// there counts as one on that line. Deeper nesting than this is taken for a
// loop.
constexpr int kMaxIncludeDepth = 8;

// Reads the ServerMode settings of path into mode, following its includes
// (a relative name is taken from the including file's folder). False when
// the file, or a file it includes, cannot be read or named for sure.
bool readServerMode(const std::filesystem::path& path, int depth, std::optional<std::string>& mode)
{
    if (depth > kMaxIncludeDepth)
        return false;
    std::error_code error;
    if (std::filesystem::status(path, error).type() != std::filesystem::file_type::regular)
        return false;
    std::ifstream file(path);
    if (!file)
        return false;
    for (std::string text; std::getline(file, text);) {
        std::string_view line = text;
        line = trimmed(line.substr(0, line.find('#')));
        if (startsWithWord(line, "include")) {
            const std::string_view name = unquoted(trimmed(line.substr(7)));
            // A pattern may name any number of files, in no set order.
            if (name.empty() || name.find_first_of("*?$") != std::string_view::npos)
                return false;
            const std::filesystem::path included(name);
            if (!readServerMode(included.is_absolute() ? included : path.parent_path() / included,
                                depth + 1, mode))
                return false;
            continue;
        }
        const auto equals = line.find('=');
        if (equals != std::string_view::npos
            && db::equalsIgnoringCase(trimmed(line.substr(0, equals)), "ServerMode"))
            mode = std::string(unquoted(trimmed(line.substr(equals + 1))));
    }
    return !file.bad();
}

}  // namespace

FileSharing fileSharing(const std::string& path)
{
    // Without a configuration file the engine runs on its defaults.
    std::error_code error;
    if (std::filesystem::status(path, error).type() == std::filesystem::file_type::not_found)
        return FileSharing::Exclusive;
    std::optional<std::string> mode;
    if (!readServerMode(path, 0, mode))
        return FileSharing::Unknown;
    return mode ? sharingOf(*mode) : FileSharing::Exclusive;
}

}  // namespace app
