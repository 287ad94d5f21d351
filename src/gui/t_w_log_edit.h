#pragma once
// The list of the earlier contacts with the call the main window last looked up.

#include "gui/t_log_edit.h"

namespace kestrel::gui {

class TWLogEdit : public TLogEdit {
    Q_OBJECT
  public:
    // Only when the last lookup found a QSO (foundAny); the main window checks that first.
    TWLogEdit(QWidget* parent, MainWindow& main, const Clock& clock);
};

}  // namespace kestrel::gui
