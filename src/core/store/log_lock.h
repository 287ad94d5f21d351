#pragma once
// The lock that keeps two writers of a log apart ("<CALL>.LCK" beside the .LOG).

#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "core/common/errors.h"
#include "core/common/file_io.h"
#include "core/store/log_paths.h"

namespace kestrel {

// Another station holds the log's lock for longer than a save may wait.
class LogBusyError : public KestrelError {
public:
    LogBusyError();
};

// A change in progress lost its lock: the file it was held on was removed or replaced.
class LockLostError : public KestrelError {
public:
    explicit LockLostError(const std::string& path);
};

// Advisory record locks (fcntl, on the open file, so that no other open or close of the same
// file in this process drops them): on the lock file, and on a byte range of the QSO file far
// beyond any record. Removing a lock file that looks stale does not let a second writer in
// while the QSO file exists, as removing that would mean removing the log. Network file systems
// carry these locks between computers, which is what lets several stations log into one log on
// a share.
class LogLock {
public:
    // Waits up to the lock wait time, then throws LogBusyError.
    static LogLock Acquire(const LogPaths& log);
    // Nothing when another process holds the lock right now.
    static std::optional<LogLock> TryAcquire(const LogPaths& log);

    // Takes the range lock on the QSO file, which a change has just created; LogBusyError when
    // another holds it (a writer that came in through a removed lock file).
    void HoldLogFile(const LogPaths& log);
    // Lets go of the QSO file's lock after a rollback removed the file this change created.
    void ReleaseLogFile();
    // Throws LockLostError unless the files locked are still the ones at their paths.
    void Verify(const LogPaths& log) const;

    LogLock(LogLock&& other) noexcept = default;
    LogLock& operator=(LogLock&&) = delete;
    LogLock(const LogLock&) = delete;
    LogLock& operator=(const LogLock&) = delete;
    // Closing the files releases the locks.
    ~LogLock() = default;

private:
    LogLock(File lockFile, File logFile)
        : lockFile_(std::move(lockFile)), logFile_(std::move(logFile)) {}
    File lockFile_;
    File logFile_;  // the QSO file, when it existed or the change created it
};

// How long a writer waits for another station's change to finish (a few seconds by default;
// tests shorten it). Returns the previous value.
std::chrono::milliseconds SetLockWait(std::chrono::milliseconds wait);

}  // namespace kestrel
