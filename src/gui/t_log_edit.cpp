#include "gui/t_log_edit.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include "core/session/log_commands.h"
#include "gui/error_boundary.h"
#include "gui/qt_text.h"
#include "gui/t_log_edit_screen.h"
#include "ui_t_log_edit.h"

namespace kestrel::gui {

namespace {

QFont ListFont() {
    QFont font(QStringLiteral("Liberation Mono"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(13);
    return font;
}

}  // namespace

TLogEdit::TLogEdit(QWidget* parent, MainWindow& main, const Clock& clock)
    : TLogEdit(parent, main, clock, false) {}

TLogEdit::TLogEdit(QWidget* parent, MainWindow& main, const Clock& clock, bool foundQsos)
    : QDialog(parent), ui_(new Ui::TLogEdit), main_(main), clock_(clock) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(size());
    lines_ = {ui_->Label2, ui_->Label3, ui_->Label4, ui_->Label5,  ui_->Label6,
              ui_->Label7, ui_->Label8, ui_->Label9, ui_->Label10, ui_->Label11};
    ui_->Label1->setFont(ListFont());
    for (QLabel* line : lines_) {
        line->setFont(ListFont());
        line->installEventFilter(this);
    }
    const std::pair<QPushButton*, void (LogList::*)()> buttons[] = {
        {ui_->Button5, &LogList::Button5Click}, {ui_->Button1, &LogList::Button1Click},
        {ui_->Button2, &LogList::Button2Click}, {ui_->Button3, &LogList::Button3Click},
        {ui_->Button4, &LogList::Button4Click}, {ui_->Button7, &LogList::Button7Click},
        {ui_->Button8, &LogList::Button8Click}, {ui_->Button6, &LogList::Button6Click}};
    for (const auto& [button, handler] : buttons) {
        connect(button, &QPushButton::clicked, this,
                [this, h = handler] { Handle([this, h] { ((*model_).*h)(); }); });
    }
    // The window opens on the first page; a file error leaves it empty but open.
    RunGuarded(parent, [&] {
        if (foundQsos) {
            if (auto list = WorkLog1Click(main_, *this)) {
                model_.emplace(std::move(*list));
            }
        } else {
            model_.emplace(LogBearbeiten1Click(main_, *this));
        }
    });
    Push();
}

TLogEdit::~TLogEdit() = default;

void TLogEdit::Handle(const std::function<void()>& handler) {
    if (!model_) {
        return;
    }
    RunGuarded(this, handler);
    Push();
    if (model_->closed) {
        accept();
    }
}

void TLogEdit::Push() {
    if (!model_) {
        return;
    }
    const LogList& m = *model_;
    setWindowTitle(ToQt(m.caption));
    ui_->Label1->setText(ToQt(m.header));
    for (int k = 0; k < kListLines; ++k) {
        lines_[static_cast<std::size_t>(k)]->setText(ToQt(m.lines[static_cast<std::size_t>(k)]));
    }
    // The button's look is the only sign of QSL mode.
    QFont qsl(QStringLiteral("Liberation Sans"));
    qsl.setPixelSize(m.qslButtonFontHeight);
    qsl.setBold(m.qslButtonBold);
    ui_->Button8->setFont(qsl);
}

void TLogEdit::EditCurrentQso() {
    TLogEditScreen dialog(this, EditTargetOf(main_), main_.Settings(), clock_);
    dialog.exec();
}

bool TLogEdit::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        for (int k = 0; k < kListLines; ++k) {
            if (watched == lines_[static_cast<std::size_t>(k)]) {
                Handle([this, k] { model_->LineClick(k); });
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace kestrel::gui
