#pragma once
// A change caught while it is written: its journal on disk, its record files partly written.
// The tests of readers, checks and rollbacks need the log in that state; they get it from a
// real commit, stopped at one of its own file operations through the fault seam.

#include <cerrno>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/common/errors.h"
#include "core/common/fault_injection.h"
#include "core/store/log_transaction.h"

namespace kestrel::test {

// What the change does after `during` has run.
enum class AfterPause { Finish, Fail };

// Commits change; right before its first file operation of kind `call` on path, calls during()
// once. With AfterPause::Fail that operation then fails, the change is put back and Commit's
// IoError is swallowed; returns whether the commit went through.
inline bool CommitPausedAt(LogTransaction& change, IoCall call, const std::string& path,
                           const std::function<void()>& during, AfterPause after) {
    bool paused = false;
    bool failNext = false;
    const IoObserver oldObserver = SetIoObserver([&](IoCall c, const std::string& p) {
        if (!paused && c == call && p == path) {
            paused = true;
            during();
            failNext = after == AfterPause::Fail;
        }
    });
    const IoHook oldHook = SetIoHook([&](IoCall) { return std::exchange(failNext, false) ? EIO : 0; });
    bool committed = true;
    try {
        change.Commit();
    } catch (const IoError&) {
        committed = false;
    }
    SetIoObserver(oldObserver);
    SetIoHook(oldHook);
    if (!paused || (after == AfterPause::Fail) == committed) {
        throw std::logic_error("the change never reached the pause: " + path);
    }
    return committed;
}

}  // namespace kestrel::test
