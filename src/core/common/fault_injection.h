#pragma once
// A seam in front of every call that changes a log file on disk (write, flush, truncate,
// rename, remove). Production runs with no hook installed; the crash tests install one that
// fails or kills the process at the Nth call, so every point at which a save, an edit or an
// import can be cut short is tried. The power-cut tests install an observer instead, which
// sees each call with its path before it happens: what the files hold then, and what had been
// flushed, is what a power cut at that point leaves.

#include <functional>
#include <string>

namespace kestrel {

// SyncFolder flushes the folder of the path named (its names: files created, renamed,
// removed); Sync flushes the file's own bytes.
enum class IoCall { Write, Sync, Truncate, Rename, Remove, SyncFolder };

// Returns 0 to let the call go ahead, or an errno value the call then fails with. May also
// end the process (the kill tests).
using IoHook = std::function<int(IoCall call)>;

// Installs hook for the calling program (an empty hook removes it) and returns the previous.
IoHook SetIoHook(IoHook hook);

// Sees every call before the hook does; an empty observer removes it. Returns the previous.
using IoObserver = std::function<void(IoCall call, const std::string& path)>;
IoObserver SetIoObserver(IoObserver observer);

// Called right before each such call on path; throws IoError with the hook's errno when the
// hook says the call fails.
void IoPoint(IoCall call, const std::string& path = {});

}  // namespace kestrel
