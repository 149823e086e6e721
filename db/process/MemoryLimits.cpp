#include "db/process/MemoryLimits.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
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

// An open kernel file read whole from its start into buf, as a text; empty
// when it cannot be read. No stream and no allocation: the gauge reads
// these before every block of rows.
template <std::size_t N>
std::string_view readWhole(int fd, std::array<char, N>& buf)
{
    if (fd < 0)
        return {};
    std::size_t size = 0;
    for (ssize_t got = 1; got > 0 && size < buf.size(); size += static_cast<std::size_t>(got))
        got = ::pread(fd, buf.data() + size, buf.size() - size, static_cast<off_t>(size));
    return {buf.data(), size};
}

int openForReading(const fs::path& file) { return ::open(file.c_str(), O_RDONLY | O_CLOEXEC); }

// A small kernel file opened, read and closed.
template <std::size_t N>
std::string_view readSmall(const fs::path& file, std::array<char, N>& buf)
{
    const int fd = openForReading(file);
    const std::string_view text = readWhole(fd, buf);
    if (fd >= 0)
        ::close(fd);
    return text;
}

// The number after "key" on the line that starts with it, blanks skipped.
std::optional<std::uint64_t> numberAfter(std::string_view text, std::string_view key)
{
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at, end - at);
        if (line.starts_with(key)) {
            std::string_view rest = line.substr(key.size());
            rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
            return number(rest);
        }
        at = end + 1;
    }
    return std::nullopt;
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

// The first word after "key" on the line that starts with it: "Max data
// size unlimited unlimited bytes" as the soft limit.
std::optional<std::uint64_t> valueAfter(const std::vector<std::string>& lines, std::string_view key)
{
    for (const std::string& line : lines)
        if (line.starts_with(key)) {
            const std::vector<std::string> words = wordsOf(line.substr(key.size()));
            return words.empty() ? std::nullopt : number(words.front());
        }
    return std::nullopt;
}

std::optional<std::uint64_t> fileNumber(const fs::path& file)
{
    std::array<char, 64> buf;
    return number(readSmall(file, buf));  // "max" is no number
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

// What a group uses: its usage less the inactive page cache, which the
// kernel drops before it refuses memory.
std::optional<std::uint64_t> groupUsage(const MemoryGauge::Group& group)
{
    const auto usage =
        fileNumber(group.dir / (group.v2 ? "memory.current" : "memory.usage_in_bytes"));
    if (!usage)
        return std::nullopt;
    std::array<char, 8192> buf;
    const auto dropped = numberAfter(readSmall(group.dir / "memory.stat", buf),
                                     group.v2 ? "inactive_file " : "total_inactive_file ");
    return *usage - (dropped ? std::min(*dropped, *usage) : 0);
}

// Every group with a limit, from the process's own up to the top of each
// hierarchy: a limit set on a group above applies to all below it.
std::vector<MemoryGauge::Group> limitedGroups(const fs::path& proc)
{
    std::vector<MemoryGauge::Group> found;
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
            const auto limit =
                fileNumber(dir / (hierarchy.v2 ? "memory.max" : "memory.limit_in_bytes"));
            if (limit && *limit < kNoLimit)
                found.push_back({dir, hierarchy.v2, *limit});
            if (dir == hierarchy.mountPoint || !dir.has_relative_path())
                break;
            dir = dir.parent_path();
        }
    }
    return found;
}

std::uint64_t roomOf(const MemoryLimit& limit)
{
    return limit.limit > limit.used ? limit.limit - limit.used : 0;
}

}  // namespace

MemoryGauge::KernelFile::KernelFile(const fs::path& file) : fd_(openForReading(file)) {}

MemoryGauge::KernelFile::~KernelFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

MemoryGauge::KernelFile::KernelFile(KernelFile&& other) noexcept : fd_(std::exchange(other.fd_, -1))
{}

MemoryGauge::MemoryGauge(fs::path proc)
    : proc_(std::move(proc)), statm_(proc_ / "self/statm"), meminfo_(proc_ / "meminfo")
{
    const std::vector<std::string> rlimits = linesOf(proc_ / "self/limits");
    addressSpaceLimit_ = valueAfter(rlimits, "Max address space");  // "unlimited" is no number
    dataSegmentLimit_ = valueAfter(rlimits, "Max data size");
    groups_ = limitedGroups(proc_);
}

MemoryLimits MemoryGauge::read() const
{
    MemoryLimits limits;
    std::array<char, 256> statmBuf;
    const std::string_view statm = readWhole(statm_.fd(), statmBuf);
    // size resident shared text lib data dt, in pages
    std::array<std::optional<std::uint64_t>, 6> pages;
    std::size_t at = 0;
    for (auto& field : pages) {
        const std::size_t end = std::min(statm.find(' ', at), statm.size());
        field = at < statm.size() ? number(statm.substr(at, end - at)) : std::nullopt;
        at = end + 1;
    }
    const auto pageSize = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    if (addressSpaceLimit_ && pages[0])
        limits.addressSpace = MemoryLimit{*addressSpaceLimit_, *pages[0] * pageSize};
    if (dataSegmentLimit_ && pages[5])
        limits.dataSegment = MemoryLimit{*dataSegmentLimit_, *pages[5] * pageSize};
    for (const Group& group : groups_) {
        const auto used = groupUsage(group);
        if (!used)
            continue;
        const MemoryLimit limit{group.limit, *used};
        if (!limits.controlGroup || roomOf(limit) < roomOf(*limits.controlGroup))
            limits.controlGroup = limit;
    }
    std::array<char, 8192> meminfo;
    if (const auto kb = numberAfter(readWhole(meminfo_.fd(), meminfo), "MemAvailable:"))
        limits.available = *kb * 1024;
    return limits;
}

MemoryLimits readMemoryLimits(const fs::path& proc) { return MemoryGauge(proc).read(); }

}  // namespace db
