#include "core/store/log_lock.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "core/common/codepage.h"
#include "core/common/file_io.h"
#include "core/store/journal.h"

namespace kestrel {
namespace {

// The byte of the QSO file locked by a writer: far beyond the last byte any log can hold
// (65,536 records), yet below 2 GiB for file systems with 32-bit lock offsets.
constexpr std::int64_t kLogLockOffset = 0x7FFF'0000;

std::chrono::milliseconds& LockWait() {
    static std::chrono::milliseconds wait{5'000};
    return wait;
}

}  // namespace

LogBusyError::LogBusyError()
    : KestrelError(Cp1252FromUtf8("Das Log wird gerade von einem anderen Arbeitsplatz "
                                  "geschrieben – bitte erneut versuchen.")) {}

LockLostError::LockLostError(const std::string& path)
    : KestrelError(Cp1252FromUtf8("Die Sperre des Logs ging verloren: die Datei \u201e") + path +
                   Cp1252FromUtf8("\u201c wurde entfernt oder ersetzt, ein anderer Arbeitsplatz "
                                  "kann inzwischen schreiben.")) {}

namespace {

bool SameFile(const File& file, const std::string& path) {
    struct stat there {};
    const struct stat held = file.Stat();
    return ::stat(path.c_str(), &there) == 0 && held.st_dev == there.st_dev &&
           held.st_ino == there.st_ino;
}

// The QSO file opened for its range lock; nothing when there is none, or it is no regular file
// or not writable for this user (who then cannot change the log anyway).
std::optional<File> OpenLogForLock(const std::string& path) {
    try {
        return OpenExistingFile(path, O_RDWR | O_NOCTTY);
    } catch (const IoError&) {
        return std::nullopt;
    }
}

}  // namespace

// The locks are open-file locks (File::TryLock): neither another open nor a close of the same
// file in this process drops them, and two in one process keep each other out as two
// processes do.
std::optional<LogLock> LogLock::TryAcquire(const LogPaths& log) {
    const std::string path = LockPathOf(log);
    // A lock file removed between its open and its lock is opened once more: the lock must be
    // on the file that the next station finds at the path.
    for (int attempt = 0; attempt < 3; ++attempt) {
        bool created = false;
        File lockFile = OpenOrCreateFile(path, created);
        if (!lockFile.TryLock(0, 0)) {
            return std::nullopt;
        }
        if (!SameFile(lockFile, path)) {
            continue;
        }
        std::optional<File> logFile = OpenLogForLock(log.logPath);
        if (logFile && !logFile->TryLock(kLogLockOffset, 1)) {
            // Someone came in while the lock file was gone and holds the log itself.
            return std::nullopt;
        }
        return LogLock(std::move(lockFile), logFile ? std::move(*logFile) : File());
    }
    return std::nullopt;
}

LogLock LogLock::Acquire(const LogPaths& log) {
    // Polled rather than waited for: a blocking wait cannot be bounded, and a station whose
    // partner hangs must get its answer within seconds.
    const auto deadline = std::chrono::steady_clock::now() + LockWait();
    auto pause = std::chrono::milliseconds(1);
    while (true) {
        if (auto lock = TryAcquire(log)) {
            return std::move(*lock);
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            throw LogBusyError();
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

void LogLock::HoldLogFile(const LogPaths& log) {
    if (logFile_.IsOpen()) {
        return;
    }
    std::optional<File> logFile = OpenLogForLock(log.logPath);
    if (!logFile) {
        return;
    }
    if (!logFile->TryLock(kLogLockOffset, 1)) {
        throw LogBusyError();
    }
    logFile_ = std::move(*logFile);
}

void LogLock::ReleaseLogFile() {
    logFile_ = File();
}

void LogLock::Verify(const LogPaths& log) const {
    if (logFile_.IsOpen()) {
        if (!SameFile(logFile_, log.logPath)) {
            throw LockLostError(log.logPath);
        }
        return;
    }
    if (!SameFile(lockFile_, LockPathOf(log))) {
        throw LockLostError(LockPathOf(log));
    }
}

std::chrono::milliseconds SetLockWait(std::chrono::milliseconds wait) {
    return std::exchange(LockWait(), wait);
}

}  // namespace kestrel
