#pragma once
// Case-insensitive comparison of names that the layer matches (parameter
// names, field names). Only ASCII letters fold; other bytes compare as they are.

#include <string_view>

namespace db {

inline char foldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

inline bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (foldAscii(a[i]) != foldAscii(b[i]))
            return false;
    return true;
}

}  // namespace db
