#include "MemoryLimits.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace db {
namespace {

namespace fs = std::filesystem;

// cgroup v1 writes "no limit" as the largest page count in bytes, which is
// just under 2^63; nothing real comes near 2^62.
constexpr std::uint64_t kNoLimit = std::uint64_t{1} << 62;

std::optional<std::uint64_t> number(std::string_view text)
{
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data())
        return std::nullopt;
    return value;
}

std::vector<std::string> linesOf(const fs::path& file)
{
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(std::move(line));
    return lines;
}

std::vector<std::string> wordsOf(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(std::move(word));
    return words;
}

// The first word after "key" on the line that starts with it: "VmSize:
// 739700 kB" and "MemAvailable: ... kB" in kB, "Max data size unlimited
// unlimited bytes" as the soft limit.
std::optional<std::uint64_t> valueAfter(const std::vector<std::string>& lines, std::string_view key)
{
    for (const std::string& line : lines)
        if (line.starts_with(key)) {
            const std::vector<std::string> words = wordsOf(line.substr(key.size()));
            return words.empty() ? std::nullopt : number(words.front());
        }
    return std::nullopt;
}

std::optional<std::uint64_t> kilobytes(const std::vector<std::string>& lines, std::string_view key)
{
    const auto value = valueAfter(lines, key);
    return value ? std::optional(*value * 1024) : std::nullopt;
}

std::optional<MemoryLimit> resourceLimit(const std::vector<std::string>& limits,
                                         std::string_view name,
                                         const std::optional<std::uint64_t>& used)
{
    const auto limit = valueAfter(limits, name);  // "unlimited" is no number
    if (!limit || !used)
        return std::nullopt;
    return MemoryLimit{*limit, *used};
}

std::optional<std::uint64_t> fileNumber(const fs::path& file)
{
    const std::vector<std::string> lines = linesOf(file);
    return lines.empty() ? std::nullopt : number(lines.front());  // "max" is no number
}

// One mounted cgroup hierarchy that holds the memory controller.
struct Hierarchy {
    bool v2;
    std::string root;  // the group at the mount point
    fs::path mountPoint;
};

std::vector<Hierarchy> memoryHierarchies(const fs::path& proc)
{
    std::vector<Hierarchy> found;
    for (const std::string& line : linesOf(proc / "self/mountinfo")) {
        // id parent major:minor root mount-point options [optional...] - type source super-options
        const std::vector<std::string> words = wordsOf(line);
        std::size_t dash = 6;
        while (dash < words.size() && words[dash] != "-")
            ++dash;
        if (dash + 3 >= words.size())
            continue;
        const std::string& type = words[dash + 1];
        const bool v1Memory =
            type == "cgroup" && ("," + words[dash + 3] + ",").find(",memory,") != std::string::npos;
        if (type == "cgroup2" || v1Memory)
            found.push_back({type == "cgroup2", words[3], words[4]});
    }
    return found;
}

// The process's group in the hierarchy, as self/cgroup names it: "0::PATH"
// for v2, "ID:memory,...:PATH" for v1.
std::optional<std::string> groupOf(const fs::path& proc, bool v2)
{
    for (const std::string& line : linesOf(proc / "self/cgroup")) {
        const auto first = line.find(':');
        const auto second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos)
            continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const bool match = v2 ? line.substr(0, first) == "0" && controllers.empty()
                              : ("," + controllers + ",").find(",memory,") != std::string::npos;
        if (match)
            return line.substr(second + 1);
    }
    return std::nullopt;
}

// The limit of one group, its usage less the inactive page cache, which the
// kernel drops before it refuses memory.
std::optional<MemoryLimit> groupLimit(const fs::path& dir, bool v2)
{
    const auto limit = fileNumber(dir / (v2 ? "memory.max" : "memory.limit_in_bytes"));
    const auto usage = fileNumber(dir / (v2 ? "memory.current" : "memory.usage_in_bytes"));
    if (!limit || !usage || *limit >= kNoLimit)
        return std::nullopt;
    const auto dropped =
        valueAfter(linesOf(dir / "memory.stat"), v2 ? "inactive_file " : "total_inactive_file ");
    const std::uint64_t cache = dropped ? std::min(*dropped, *usage) : 0;
    return MemoryLimit{*limit, *usage - cache};
}

std::uint64_t roomOf(const MemoryLimit& limit)
{
    return limit.limit > limit.used ? limit.limit - limit.used : 0;
}

// The group with the least room, from the process's own up to the top of
// each hierarchy: a limit set on a group above applies to all below it.
std::optional<MemoryLimit> controlGroupLimit(const fs::path& proc)
{
    std::optional<MemoryLimit> tightest;
    for (const Hierarchy& hierarchy : memoryHierarchies(proc)) {
        std::optional<std::string> group = groupOf(proc, hierarchy.v2);
        if (!group || !group->starts_with("/"))
            continue;
        // A mount of a group below the top (as in some containers) holds only
        // that group's subtree; inside a cgroup namespace the path is
        // already relative to the mount.
        if (hierarchy.root != "/" && group->starts_with(hierarchy.root))
            group = group->substr(hierarchy.root.size());
        fs::path dir = hierarchy.mountPoint;
        if (const fs::path below = fs::path(*group).relative_path(); !below.empty())
            dir /= below;
        for (;;) {
            if (const auto limit = groupLimit(dir, hierarchy.v2))
                if (!tightest || roomOf(*limit) < roomOf(*tightest))
                    tightest = limit;
            if (dir == hierarchy.mountPoint || !dir.has_relative_path())
                break;
            dir = dir.parent_path();
        }
    }
    return tightest;
}

}  // namespace

MemoryLimits readMemoryLimits(const fs::path& proc)
{
    MemoryLimits limits;
    const std::vector<std::string> status = linesOf(proc / "self/status");
    const std::vector<std::string> rlimits = linesOf(proc / "self/limits");
    limits.addressSpace = resourceLimit(rlimits, "Max address space", kilobytes(status, "VmSize:"));
    limits.dataSegment = resourceLimit(rlimits, "Max data size", kilobytes(status, "VmData:"));
    limits.controlGroup = controlGroupLimit(proc);
    limits.available = kilobytes(linesOf(proc / "meminfo"), "MemAvailable:");
    return limits;
}

}  // namespace db
