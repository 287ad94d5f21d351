#pragma once
// A page of QSO records read as one file operation: the list windows show ten QSOs at a time,
// and opening and closing the file once per record cost several times what reading the
// page's bytes does.

#include <cstdint>
#include <span>

#include "core/store/log_paths.h"
#include "core/store/records.h"

namespace kestrel {

// Reads the QSO records with the 0-based numbers recordNumbers[i] into slots[i]: one open of
// the QSO file, one read for each run of consecutive numbers (a page of the whole log is one
// run), one close. A slot whose number is negative or not below the record count becomes a
// blank record (all zero), as do all slots when the file does not exist. The two spans have
// the same length. Returns how many records were read.
std::size_t ReadQsoPage(const LogPaths& log, std::span<const std::int32_t> recordNumbers,
                        std::span<QsoRecord> slots);

}  // namespace kestrel
