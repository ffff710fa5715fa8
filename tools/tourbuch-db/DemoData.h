#pragma once
// The invented content of a demo database, made before anything is written.

#include "transfer/Directory.h"

#include <cstdint>
#include <vector>

namespace tourbuchdb {

inline constexpr int maxAddressCount = 65536;
inline constexpr int defaultAddressCount = 300;

// Address types the filter treats specially: only these carry music
// styles, and only clubs carry venue types.
inline constexpr int typeOrganiser = 1;
inline constexpr int typeClub = 3;

// The tables as the import writes them, and the notes it keeps.
struct DemoDatabase : transfer::Directory {
    std::vector<transfer::NoteEntry> notes; // ascending ADRE_REF
};

// The same count and seed give the same database.
DemoDatabase makeDemoDatabase(int addressCount, std::uint32_t seed);

} // namespace tourbuchdb
