#pragma once
// The "&Datei" entries that exchange the log with other programs: ADIF export and import and
// the EDI contest export. File dialogs, the progress of a long import and the summary; the
// work itself is the core's.

#include <functional>

#include "core/common/clock.h"
#include "core/session/main_window.h"

class QAction;
class QMenu;
class QWidget;

namespace kestrel::gui {

// Runs a handler the way the main window runs its own (edits in, guarded, state out).
using HandlerRunner = std::function<void(const std::function<void()>&)>;

// Inserts "ADIF exportieren…", "ADIF importieren…" and "EDI exportieren…" before `before`.
void AddInterchangeActions(QWidget* window, QMenu* menu, QAction* before, MainWindow& model,
                           const Clock& clock, HandlerRunner run);

}  // namespace kestrel::gui
