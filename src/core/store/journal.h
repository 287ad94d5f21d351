#pragma once
// The rollback journal of a log ("<CALL>.JNL" beside the .LOG) and the lock that keeps two
// writers apart ("<CALL>.LCK"). A change to more than one record or file first writes and
// flushes the journal: the files' lengths before the change and the old bytes of every range
// about to be overwritten. Only then are the record files touched; the journal is removed
// after their last flush. A journal found later belongs to a change that never finished and
// is undone, which leaves the log exactly as it was before that change. The record files
// keep their byte layout, so other readers of them see nothing of this.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/common/errors.h"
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
    // The length of each file before the change; -1 when it did not exist.
    std::array<std::int64_t, kLogFileCount> oldSizes{-1, -1, -1};
    std::vector<Saved> saved;
};

// Creates the journal, writes and flushes it and its folder entry.
void WriteJournal(const std::string& path, const JournalImage& image);

// What a journal file holds: nothing (no file), a torn journal (its writer died before it was
// complete, so no record file was touched yet), or a complete image.
struct JournalRead {
    bool exists = false;
    std::optional<JournalImage> image;
};
JournalRead ReadJournal(const std::string& path);

// Puts the files back as the image describes and flushes them. Safe to repeat: a rollback cut
// short is simply done again at the next opening.
void RollBack(const LogPaths& log, const JournalImage& image);

// Removes the journal and flushes its folder, so the removal survives a power cut.
void RemoveJournal(const std::string& path);

// Another station holds the log's lock for longer than a save may wait.
class LogBusyError : public KestrelError {
public:
    LogBusyError();
};

// The line added below the message of a change that failed half-way: whether the log is as
// it was, or will be put back at its next opening.
std::string ChangeOutcomeLine(bool rolledBack);

// The advisory record lock (fcntl) on the lock file. Network file systems carry these locks
// between computers, which is what lets several stations log into one log on a share.
class LogLock {
public:
    // Waits up to the lock wait time, then throws LogBusyError.
    static LogLock Acquire(const LogPaths& log);
    // Nothing when another process holds the lock right now.
    static std::optional<LogLock> TryAcquire(const LogPaths& log);

    LogLock(LogLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    LogLock& operator=(LogLock&&) = delete;
    LogLock(const LogLock&) = delete;
    LogLock& operator=(const LogLock&) = delete;
    ~LogLock();

private:
    explicit LogLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// How long a writer waits for another station's change to finish (a few seconds by default;
// tests shorten it). Returns the previous value.
std::chrono::milliseconds SetLockWait(std::chrono::milliseconds wait);

// What opening a log found and did about a journal left behind.
enum class Recovery { Nothing, RolledBack, TornJournalRemoved, Busy };

// Rolls back a journal left behind by a change that never finished. Runs at every opening of
// a log; a journal whose writer still holds the lock is left alone (Busy).
Recovery RecoverLog(const LogPaths& log);
// Under a lock already held.
Recovery RecoverLogLocked(const LogPaths& log);

// The German sentence for the status bar or the command line; empty for Nothing.
std::string RecoveryMessage(Recovery recovery);

}  // namespace kestrel
