/*
 * Holds one process-wide observer and one hook, which IoPoint consults before a file operation.
 */
#include "core/common/fault_injection.h"

#include <utility>

#include "core/common/errors.h"

namespace kestrel {
namespace {

IoHook& Hook() {
    static IoHook hook;
    return hook;
}

IoObserver& Observer() {
    static IoObserver observer;
    return observer;
}

}  // namespace

IoObserver SetIoObserver(IoObserver observer) {
    return std::exchange(Observer(), std::move(observer));
}

IoHook SetIoHook(IoHook hook) { return std::exchange(Hook(), std::move(hook)); }

void IoPoint(IoCall call, const std::string& path) {
    if (const IoObserver& observer = Observer()) {
        observer(call, path);
    }
    const IoHook& hook = Hook();
    if (!hook) {
        return;
    }
    // The exception leaves IoPoint before its caller reaches the real system call, so a simulated
    // failure changes nothing on disk.
    if (const int err = hook(call); err != 0) {
        throw IoError(err, path);
    }
}

}  // namespace kestrel
