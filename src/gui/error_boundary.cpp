#include "gui/error_boundary.h"

#include <QMessageBox>

#include "core/common/errors.h"
#include "core/session/main_window.h"
#include "gui/qt_text.h"

namespace kestrel::gui {

bool RunGuarded(QWidget* parent, const std::function<void()>& action) {
    QString message;
    try {
        action();
        return true;
    } catch (const KestrelError& e) {
        message = ToQt(e.what());
    } catch (const std::exception& e) {
        message = QString::fromLocal8Bit(e.what());
    }
    QMessageBox::critical(parent, ToQt(kApplicationTitle), message);
    return false;
}

}  // namespace kestrel::gui
