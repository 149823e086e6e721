#pragma once
// The benchmark's databases: made once and kept on disk, since filling a
// million rows takes longer than measuring them.

#include <string>

namespace bench {

// Returns the path of a database holding table BIG with `rows` rows of
// ID integer, NAME varchar(40), CITY char(20), AMOUNT numeric(15,2),
// CREATED timestamp, NOTE varchar(200) (NULL in every fourth row).
// Made under `folder` on first use.
std::string benchDatabase(const std::string& folder, int rows);

// Returns the path of a database holding table BLOBS with one row: ID 1,
// MEMO a 50 MiB text blob in lines of 16 bytes, BIN a 50 MiB binary blob
// that repeats every byte value in order. Made under `folder` on first use.
std::string blobDatabase(const std::string& folder);

// Returns the path of the program's demo database under `folder`, made by
// the project's script on first use.
std::string demoDatabase(const std::string& folder);

}  // namespace bench
