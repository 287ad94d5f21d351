#include "gui/t_hilfe.h"

#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace kestrel::gui {

THilfe::THilfe(QWidget* owner, const std::string& path)
    : QDialog(owner), browser_(new QTextBrowser(this)) {
    setObjectName(QStringLiteral("THilfe"));
    setWindowTitle(QStringLiteral("Kestrel – Hilfe"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(browser_);
    auto* close = new QPushButton(QStringLiteral("&Schließen"), this);
    close->setObjectName(QStringLiteral("SchliessenButton"));
    layout->addWidget(close, 0, Qt::AlignRight);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    // Links within the help stay here; links to the web go to the desktop's browser.
    browser_->setOpenExternalLinks(true);
    resize(760, 600);

    const QString file = QFile::decodeName(path.c_str());
    QFile probe(file);
    if (!QFileInfo(file).exists()) {
        browser_->setPlainText(QStringLiteral("Die Hilfe ist nicht installiert: %1 fehlt.")
                                   .arg(file));
    } else if (!QFileInfo(file).isFile() || !probe.open(QIODevice::ReadOnly)) {
        browser_->setPlainText(QStringLiteral("Die Hilfe %1 kann nicht gelesen werden: %2")
                                   .arg(file, QFileInfo(file).isFile()
                                                  ? probe.errorString()
                                                  : QStringLiteral("keine Datei")));
    } else {
        browser_->setSearchPaths({QFileInfo(file).absolutePath()});
        browser_->setSource(QUrl::fromLocalFile(file), QTextDocument::HtmlResource);
    }
    close->setFocus();
}

}  // namespace kestrel::gui
