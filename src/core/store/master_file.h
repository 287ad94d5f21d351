#pragma once
// The master-data file (.STD) of one log: the stations' name, QTH, DOK, locator and YL mark
// in numbered variants.

#include <cstdint>

#include "core/store/log_paths.h"
#include "core/store/record_file.h"
#include "core/store/records.h"

namespace kestrel {

std::int32_t CountMasters(const LogPaths& log);

// Leaves rec unchanged when the file does not exist or index is not below the count.
void ReadMaster(const LogPaths& log, std::uint16_t index, MasterRecord& rec);

// Appends rec and returns its 0-based record number. Refuses with LimitError, before writing
// anything, when the file already holds 65,536 records.
std::int32_t AppendMaster(const LogPaths& log, const MasterRecord& rec,
                          Durability durability = Durability::Synced);

// Writes rec over record index (0-based); nothing happens when the file does not exist.
void RewriteMaster(const LogPaths& log, const MasterRecord& rec, std::int32_t index,
                   Durability durability = Durability::Synced);

}  // namespace kestrel
