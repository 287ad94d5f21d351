#pragma once
// The main window's commands that open the list windows and the edit dialog: "&Log",
// "&WorkLog" (F10) and the hidden F11 that edits the log's last QSO.

#include <optional>

#include "core/logview/edit_target.h"
#include "core/logview/log_list.h"
#include "core/session/main_window.h"

namespace kestrel {

// The main window's logging state as the list windows and the edit dialog borrow it.
EditTarget EditTargetOf(MainWindow& window);

// "&Log": the whole current log, first page shown.
LogList LogBearbeiten1Click(MainWindow& window, QsoEditor& editor);

// "&WorkLog" (F10): the earlier contacts the last call lookup found, every one of them;
// nothing before a lookup found a QSO.
std::optional<LogList> WorkLog1Click(MainWindow& window, QsoEditor& editor);

// F11: loads the log's last QSO and its master record for the edit dialog, which then
// rewrites that QSO. False on an empty log: there is nothing to edit and no dialog opens.
bool LastContestEdit1Click(MainWindow& window);

}  // namespace kestrel
