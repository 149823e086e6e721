#include "FirebirdConf.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>

#include "db/AsciiCase.h"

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

FileSharing fileSharing(const std::string& path)
{
    // Without a configuration file the engine runs on its defaults.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found)
        return FileSharing::Exclusive;
    if (error || status.type() != std::filesystem::file_type::regular)
        return FileSharing::Unknown;
    std::ifstream file(path);
    if (!file)
        return FileSharing::Unknown;
    std::optional<std::string> mode;
    for (std::string text; std::getline(file, text);) {
        std::string_view line = text;
        line = trimmed(line.substr(0, line.find('#')));
        if (startsWithWord(line, "include"))
            return FileSharing::Unknown;
        const auto equals = line.find('=');
        if (equals != std::string_view::npos
            && db::equalsIgnoringCase(trimmed(line.substr(0, equals)), "ServerMode"))
            mode = std::string(unquoted(trimmed(line.substr(equals + 1))));
    }
    if (file.bad())
        return FileSharing::Unknown;
    return mode ? sharingOf(*mode) : FileSharing::Exclusive;
}
