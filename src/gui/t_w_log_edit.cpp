#include "gui/t_w_log_edit.h"

namespace kestrel::gui {

TWLogEdit::TWLogEdit(QWidget* parent, MainWindow& main, const Clock& clock)
    : TLogEdit(parent, main, clock, true) {
    setObjectName(QStringLiteral("wLogEdit"));
}

}  // namespace kestrel::gui
