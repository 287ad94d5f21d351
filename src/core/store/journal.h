#pragma once
// The rollback journal of a log ("<CALL>.JNL" beside the .LOG) and the lock that keeps two
// writers apart ("<CALL>.LCK"). A change to more than one record or file first writes and
// flushes the journal: the files' lengths before the change and the old bytes of every range
// about to be overwritten. Only then are the record files touched; the journal is removed
// after their last flush. A journal found later belongs to a change that never finished and
// is undone, which leaves the log exactly as it was before that change. The record files
// keep their byte layout, so other readers of them see nothing of this.
//
// A journal names its log and carries what identifies the files it was written for: stretches
// of bytes the change leaves alone (by checksum) and the first bytes it appends. A log folder
// copied, synced or restored from a backup can put a journal beside files it was never written
// for; such a journal is refused, never applied, and the files stay as they are.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/common/errors.h"
#include "core/store/log_lock.h"
#include "core/store/log_paths.h"

namespace kestrel {

enum class LogFile : std::uint8_t { Qso = 0, Index = 1, Master = 2 };
constexpr std::size_t kLogFileCount = 3;

const std::string& PathOf(const LogPaths& log, LogFile file);
std::string JournalPathOf(const LogPaths& log);
std::string LockPathOf(const LogPaths& log);

struct JournalImage {
    struct Saved {
        LogFile file = LogFile::Qso;
        std::int64_t offset = 0;
        std::string bytes;
    };
    // A stretch of a file that the change leaves alone, by its checksum.
    struct Anchor {
        LogFile file = LogFile::Qso;
        std::int64_t offset = 0;
        std::uint32_t length = 0;
        std::uint64_t sum = 0;
    };
    // The first bytes the change appends to a file, where they go.
    struct Head {
        LogFile file = LogFile::Qso;
        std::int64_t offset = 0;
        std::string bytes;
    };
    // The file name of the log's QSO file without its extension, e.g. "DL1ABC".
    std::string logName;
    // The length of each file before the change; -1 when it did not exist.
    std::array<std::int64_t, kLogFileCount> oldSizes{-1, -1, -1};
    std::vector<Saved> saved;
    std::vector<Anchor> anchors;
    std::vector<Head> heads;
};

// Fills in the log's name and the anchors from the files as they are now: the stretches just
// before the first and after the last byte that image.saved or an append at the old size
// touches. Call before the first byte of the change is written.
void IdentifyLog(const LogPaths& log, JournalImage& image);

// Empty when the files of log can have come from the state image describes by the change it
// was written for (or by a rollback of it cut short); otherwise why not, in German.
std::string MismatchWithLog(const LogPaths& log, const JournalImage& image);

// A journal that is not applied: it belongs to other files, fails its checksum, or comes from
// an older version of the program. The message names the journal and the reason.
class JournalRefusedError : public KestrelError {
public:
    JournalRefusedError(const std::string& journalPath, const std::string& reason);
};

// Creates the journal, writes and flushes it and its folder entry. Never replaces a journal
// already there (IoError EEXIST).
void WriteJournal(const std::string& path, const JournalImage& image);

// What a journal file holds: nothing (no file), a torn journal (shorter than it says it is:
// its writer died before it was complete, so no record file was touched yet), a refused one
// (refusal says why), or a complete image.
struct JournalRead {
    bool exists = false;
    std::optional<JournalImage> image;
    std::string refusal;
};
JournalRead ReadJournal(const std::string& path);

// Puts the files back as the image describes and flushes them. Safe to repeat: a rollback cut
// short is simply done again at the next opening.
void RollBack(const LogPaths& log, const JournalImage& image);

// Removes the journal and flushes its folder, so the removal survives a power cut.
void RemoveJournal(const std::string& path);

// The line added below the message of a change that failed half-way: whether the log is as
// it was, or will be put back at its next opening.
std::string ChangeOutcomeLine(bool rolledBack);

// What opening a log found and did about a journal left behind.
enum class Recovery { Nothing, RolledBack, TornJournalRemoved, Busy };

// Rolls back a journal left behind by a change that never finished. Runs at every opening of
// a log; a journal whose writer still holds the lock is left alone (Busy). A journal that does
// not fit the files is refused with JournalRefusedError, the files left as they are.
Recovery RecoverLog(const LogPaths& log);
// Under a lock already held.
Recovery RecoverLogLocked(const LogPaths& log);

// What readers without the lock count of a file: while a journal that fits the log exists, a
// change may yet be rolled back, and only the records before it count.
std::int64_t CommittedCount(const LogPaths& log, LogFile file, std::int64_t count);
// True while a journal that fits the log lies beside it (a change in progress, or one that the
// next writer rolls back).
bool ChangePending(const LogPaths& log);

// The German sentence for the status bar or the command line; empty for Nothing.
std::string RecoveryMessage(Recovery recovery);

}  // namespace kestrel
