#pragma once
// The QSO file (.LOG) and the log index (.LID) of one log.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "core/store/log_limits.h"
#include "core/store/log_paths.h"
#include "core/store/record_file.h"
#include "core/store/records.h"

namespace kestrel {

// Number of whole records; 0 when the file does not exist.
std::int32_t CountQsos(const LogPaths& log);

// Reads record index (0-based) into rec; leaves rec unchanged when the file does not exist or
// the index is not below the count.
void ReadQso(const LogPaths& log, std::uint16_t index, QsoRecord& rec);

// Appends rec after the last whole record (a trailing partial record is overwritten) and its
// index entry. Refuses with LimitError, before writing anything, when the log is full.
// Returns the QSO's 0-based record number.
std::uint16_t AppendQso(const LogPaths& log, const QsoRecord& rec,
                        Durability durability = Durability::Synced);

// Writes rec over QSO number (1-based; 0 = the last QSO). Nothing happens when the file does
// not exist. The index keeps what it had.
void RewriteQso(const LogPaths& log, const QsoRecord& rec, std::uint16_t number,
                Durability durability = Durability::Synced);

// Appends one index entry built from qso and its record number.
void AppendLogIndex(const LogPaths& log, std::uint16_t recordNumber, const QsoRecord& qso,
                    Durability durability = Durability::Synced);

// The index entry AppendLogIndex writes for a QSO.
LogIndexRecord MakeLogIndexRecord(std::uint16_t recordNumber, const QsoRecord& qso);

// All whole entries of the log index in file order; empty when it does not exist. An index
// longer than a log can be is refused with LimitError before it is read.
std::vector<LogIndexRecord> ReadLogIndex(const LogPaths& log);

// Hands the whole entries of the log index to onBlock in file order, a block at a time, from
// one reused buffer: the call lookup runs on every key press and should cost little more than
// reading the file. A torn entry at the end (a write cut short) is not handed on, as appends
// overwrite it. False when the index does not exist.
bool ScanLogIndex(const LogPaths& log,
                  const std::function<void(std::span<const LogIndexRecord>)>& onBlock);

}  // namespace kestrel
