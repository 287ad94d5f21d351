#pragma once
// The program's own help window: the help document shown in a text browser with its links and
// images, so the help opens on every machine, with or without a web browser.

#include <QDialog>
#include <string>

class QTextBrowser;

namespace kestrel::gui {

class THilfe : public QDialog {
    Q_OBJECT
  public:
    // path: the help document; a missing or unreadable one is named in the window.
    THilfe(QWidget* owner, const std::string& path);

    [[nodiscard]] QTextBrowser* Browser() const { return browser_; }

  private:
    QTextBrowser* browser_;
};

}  // namespace kestrel::gui
