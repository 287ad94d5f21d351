#include "gui/t_about_box.h"

#include <QScreen>

#include "ui_t_about_box.h"

namespace kestrel::gui {

TAboutBox::TAboutBox(QWidget* owner) : QDialog(owner), ui_(new Ui::TAboutBox) {
    ui_->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    ui_->ProductName->setText(QStringLiteral("Windows Kestrel ") +
                              QStringLiteral("  Logging-Projekt"));
    ui_->Mode->setText(QStringLiteral("         UKW-Logbuch"));
    ui_->Version->setText(QStringLiteral(" Version 0.5.0 Beta"));
    ui_->Datum->setText(QStringLiteral(" 25.02.2000"));
    ui_->Projekt->setText(QStringLiteral("Projekt-Version 0.5 Alpha"));
    for (QLabel* label : {ui_->ProductName, ui_->Mode, ui_->Version, ui_->Datum, ui_->Projekt}) {
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
    }
    QFont script(QStringLiteral("URW Chancery L"));
    script.setStyleHint(QFont::Cursive);
    script.setItalic(true);
    script.setBold(true);
    script.setPointSize(16);
    ui_->Mode->setFont(script);

    connect(ui_->OKButton, &QPushButton::clicked, this, &QDialog::close);
    setFixedSize(sizeHint());
    if (const QScreen* s = screen()) {
        move(s->availableGeometry().center() - rect().center());
    }
}

TAboutBox::~TAboutBox() = default;

}  // namespace kestrel::gui
