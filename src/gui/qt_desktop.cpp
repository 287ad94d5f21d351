#include "gui/qt_desktop.h"

#include <QDesktopServices>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QUrl>

namespace kestrel::gui {

void QtDesktop::OpenDocument(const std::string& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(path.c_str())));
}

void QtDesktop::StartDetached(const std::string& program,
                              const std::vector<std::string>& arguments) {
    QStringList list;
    for (const std::string& a : arguments) {
        list << QFile::decodeName(a.c_str());
    }
    // No shell in between: each argument is passed as it is.
    QProcess::startDetached(QFile::decodeName(program.c_str()), list);
}

}  // namespace kestrel::gui
