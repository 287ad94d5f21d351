#include "gui/t_logbuch_status.h"

#include <QLabel>

#include "gui/qt_text.h"
#include "ui_t_logbuch_status.h"

namespace kestrel::gui {

TLogbuchStatus::TLogbuchStatus(QWidget* parent, const LogbookStatus& status)
    : QDialog(parent), ui_(new Ui::TLogbuchStatus) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(size());
    QFont bold(QStringLiteral("Liberation Sans"));
    bold.setPixelSize(13);
    bold.setBold(true);
    setFont(bold);
    const std::pair<QLabel*, const std::string*> values[] = {
        {ui_->Label9, &status.logFileName},      {ui_->Label10, &status.qsoCount},
        {ui_->Label11, &status.firstQsoDate},    {ui_->Label12, &status.lastQsoDate},
        {ui_->Label13, &status.masterFileName},  {ui_->Label14, &status.masterCount},
        {ui_->Label15, &status.firstMasterDate}, {ui_->Label16, &status.lastMasterDate}};
    for (const auto& [label, text] : values) {
        // The value fields stand out in the scroll bar's grey.
        label->setStyleSheet(QStringLiteral("background-color: #c8c8c8;"));
        label->setText(ToQt(*text));
    }
    connect(ui_->Button1, &QPushButton::clicked, this, &QDialog::accept);
}

TLogbuchStatus::~TLogbuchStatus() = default;

}  // namespace kestrel::gui
