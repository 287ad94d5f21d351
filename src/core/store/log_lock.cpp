#include "core/store/log_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "core/common/codepage.h"
#include "core/store/journal.h"

namespace kestrel {
namespace {

// The byte of the QSO file locked by a writer: far beyond the last byte any log can hold
// (65,536 records), yet below 2 GiB for file systems with 32-bit lock offsets.
constexpr off_t kLogLockOffset = 0x7FFF'0000;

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

// An open-file lock: neither another open nor a close of the same file in this process drops
// it, and two in one process keep each other out as two processes do.
bool TryLock(int fd, off_t start, off_t length, const std::string& path) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = length;
    while (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
        if (errno == EINTR) {
            continue;
        }
        if (errno == EACCES || errno == EAGAIN) {
            return false;
        }
        const int err = errno;
        ::close(fd);
        throw IoError(err, path);
    }
    return true;
}

bool SameFile(int fd, const std::string& path) {
    struct stat held {};
    struct stat there {};
    return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &there) == 0 &&
           held.st_dev == there.st_dev && held.st_ino == there.st_ino;
}

// The QSO file opened for its range lock; -1 when there is none, or it is no regular file or
// not writable for this user (who then cannot change the log anyway).
int OpenLogForLock(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

std::optional<LogLock> LogLock::TryAcquire(const LogPaths& log) {
    const std::string path = LockPathOf(log);
    int fd = -1;
    // A lock file removed between its open and its lock is opened once more: the lock must be
    // on the file that the next station finds at the path.
    for (int attempt = 0; attempt < 3 && fd < 0; ++attempt) {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
        if (fd < 0) {
            throw IoError(errno, path);
        }
        if (!TryLock(fd, 0, 0, path)) {
            ::close(fd);
            return std::nullopt;
        }
        if (!SameFile(fd, path)) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0) {
        return std::nullopt;
    }
    const int logFd = OpenLogForLock(log.logPath);
    bool logLocked = true;
    try {
        logLocked = logFd < 0 || TryLock(logFd, kLogLockOffset, 1, log.logPath);
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (!logLocked) {
        // Someone came in while the lock file was gone and holds the log itself.
        ::close(logFd);
        ::close(fd);
        return std::nullopt;
    }
    return LogLock(fd, logFd);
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
    if (logFd_ >= 0) {
        return;
    }
    const int fd = OpenLogForLock(log.logPath);
    if (fd < 0) {
        return;
    }
    if (!TryLock(fd, kLogLockOffset, 1, log.logPath)) {
        ::close(fd);
        throw LogBusyError();
    }
    logFd_ = fd;
}

void LogLock::ReleaseLogFile() {
    if (logFd_ >= 0) {
        ::close(std::exchange(logFd_, -1));
    }
}

void LogLock::Verify(const LogPaths& log) const {
    if (logFd_ >= 0) {
        if (!SameFile(logFd_, log.logPath)) {
            throw LockLostError(log.logPath);
        }
        return;
    }
    if (!SameFile(fd_, LockPathOf(log))) {
        throw LockLostError(LockPathOf(log));
    }
}

LogLock::~LogLock() {
    // Closing the files releases the locks.
    if (logFd_ >= 0) {
        ::close(logFd_);
    }
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::chrono::milliseconds SetLockWait(std::chrono::milliseconds wait) {
    return std::exchange(LockWait(), wait);
}

}  // namespace kestrel
