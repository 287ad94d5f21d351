#include "gui/t_logbuch_status.h"

#include <QLabel>
#include <algorithm>

#include "gui/qt_text.h"
#include "ui_t_logbuch_status.h"

namespace kestrel::gui {

TLogbuchStatus::TLogbuchStatus(QWidget* parent, const LogbookStatus& status)
    : QDialog(parent), ui_(new Ui::TLogbuchStatus) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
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
    // A log named after a long call sign gets value fields wide enough for its file names.
    int width = 0;
    for (const auto& [label, text] : values) {
        width = std::max(width, label->fontMetrics().horizontalAdvance(label->text()) + 6);
    }
    if (width > ui_->Label9->width()) {
        for (const auto& [label, text] : values) {
            label->resize(width, label->height());
        }
        resize(ui_->Label9->x() + width + 9, height());
        ui_->Button1->move((this->width() - ui_->Button1->width()) / 2, ui_->Button1->y());
    }
    setFixedSize(size());
    connect(ui_->Button1, &QPushButton::clicked, this, &QDialog::accept);
}

TLogbuchStatus::~TLogbuchStatus() = default;

}  // namespace kestrel::gui
