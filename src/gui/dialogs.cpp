#include "gui/dialogs.h"

#include <QKeyEvent>

#include "core/common/keys.h"
#include "gui/error_boundary.h"
#include "gui/qt_text.h"
#include "ui_t_eingabe_box.h"
#include "ui_t_einstellungen_box.h"
#include "ui_t_my_l.h"
#include "ui_t_stamm_daten_entscheidung.h"

namespace kestrel::gui {

namespace {

void FixDialog(QDialog* dialog) {
    dialog->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint);
    dialog->setFixedSize(dialog->size());
}

bool IsEnter(QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    const int key = static_cast<QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

TEingabeBox::TEingabeBox(QWidget* parent) : QDialog(parent), ui_(new Ui::TEingabeBox) {
    ui_->setupUi(this);
    FixDialog(this);
    const auto choose = [this](FieldChoice choice) {
        choice_ = choice;
        accept();
    };
    connect(ui_->NameButton, &QPushButton::clicked, this, [=] { choose(FieldChoice::Name); });
    connect(ui_->QTHButton, &QPushButton::clicked, this, [=] { choose(FieldChoice::Qth); });
    connect(ui_->MemoButton, &QPushButton::clicked, this, [=] { choose(FieldChoice::Remark); });
    connect(ui_->CallButton, &QPushButton::clicked, this, [=] { choose(FieldChoice::Call); });
    connect(ui_->Button1, &QPushButton::clicked, this, [=] { choose(FieldChoice::Dok); });
    connect(ui_->AbbrechenButton, &QPushButton::clicked, this, &QDialog::reject);
}

TEingabeBox::~TEingabeBox() = default;

TStammDatenEntscheidung::TStammDatenEntscheidung(QWidget* parent)
    : QDialog(parent), ui_(new Ui::TStammDatenEntscheidung) {
    ui_->setupUi(this);
    // The question is wider than the form's 250 pixels at our fonts: the dialog grows with it.
    const int needed = ui_->Label1->fontMetrics().horizontalAdvance(ui_->Label1->text()) + 4;
    if (needed > ui_->Label1->width()) {
        ui_->Label1->resize(needed, ui_->Label1->height());
        resize(ui_->Label1->x() * 2 + needed, height());
    }
    FixDialog(this);
    const auto decide = [this](MasterDecision decision) {
        decision_ = decision;
        accept();
    };
    connect(ui_->Button1, &QPushButton::clicked, this, [=] { decide(MasterDecision::New); });
    connect(ui_->Button2, &QPushButton::clicked, this, [=] { decide(MasterDecision::Change); });
    connect(ui_->Button3, &QPushButton::clicked, this, [=] { decide(MasterDecision::Cancel); });
}

TStammDatenEntscheidung::~TStammDatenEntscheidung() = default;

TMyL::TMyL(QWidget* parent, const std::string& myLocator)
    : QDialog(parent), ui_(new Ui::TMyL), model_(myLocator) {
    ui_->setupUi(this);
    FixDialog(this);
    ui_->LocatorEdit->setText(ToQt(model_.locatorEdit));
    MakeUpperCase(ui_->LocatorEdit);
    connect(ui_->LocatorEdit, &QLineEdit::textChanged, this,
            [this](const QString& text) { model_.LocatorEditChange(FromQt(text)); });
    connect(ui_->LocatorEdit, &QLineEdit::returnPressed, this, &QDialog::accept);
    connect(ui_->Button1, &QPushButton::clicked, this, &QDialog::accept);
    ui_->Button1->setAutoDefault(false);
}

TMyL::~TMyL() = default;

TEinstellungenBox::TEinstellungenBox(QWidget* parent, StationSettings& settings,
                                     const std::string& path)
    : QDialog(parent), ui_(new Ui::TEinstellungenBox), model_(settings, path) {
    ui_->setupUi(this);
    FixDialog(this);
    Show();
    for (QLineEdit* edit : {ui_->MyCall, ui_->MyLocator, ui_->MyDOK, ui_->Utc}) {
        MakeUpperCase(edit);
        edit->installEventFilter(this);
    }
    connect(ui_->MyCall, &QLineEdit::textChanged, this,
            [this](const QString& t) { model_.MyCallChange(FromQt(t)); });
    connect(ui_->MyLocator, &QLineEdit::textChanged, this,
            [this](const QString& t) { model_.MyLocatorChange(FromQt(t)); });
    connect(ui_->MyDOK, &QLineEdit::textChanged, this,
            [this](const QString& t) { model_.MyDOKChange(FromQt(t)); });
    connect(ui_->Uebernehmen, &QPushButton::clicked, this, [this] {
        model_.utc = FromQt(ui_->Utc->text());
        model_.kwm = ui_->KWm->isChecked();
        model_.aq = ui_->AQ->isChecked();
        if (RunGuarded(this, [this] { model_.UebernehmenClick(); }) &&
            model_.GetResult() == SettingsDialog::Result::Accepted) {
            accept();
        }
    });
    connect(ui_->Abbrechen, &QPushButton::clicked, this, [this] {
        model_.AbbrechenClick();
        Show();
        QDialog::reject();
    });
    // Enter in the fields only moves on (the filter takes it); on a button it presses it, so
    // the whole dialog works from the keyboard.
    ui_->Uebernehmen->setDefault(true);
}

TEinstellungenBox::~TEinstellungenBox() = default;

void TEinstellungenBox::Show() {
    const auto set = [](QLineEdit* edit, const std::string& text) {
        if (edit->text() != ToQt(text)) {
            edit->setText(ToQt(text));
        }
    };
    set(ui_->MyCall, model_.myCall);
    set(ui_->MyLocator, model_.myLocator);
    set(ui_->MyDOK, model_.myDok);
    set(ui_->Utc, model_.utc);
    ui_->KWm->setChecked(model_.kwm);
    ui_->AL->setChecked(model_.al);
    ui_->AQ->setChecked(model_.aq);
}

void TEinstellungenBox::reject() {
    if (model_.GetResult() == SettingsDialog::Result::Open) {
        model_.CloseBox();
    }
    QDialog::reject();
}

bool TEinstellungenBox::eventFilter(QObject* watched, QEvent* event) {
    if (!IsEnter(event)) {
        return QDialog::eventFilter(watched, event);
    }
    if (watched == ui_->MyCall) {
        model_.MyCallKeyPress(kEnterKey);
    } else if (watched == ui_->MyLocator) {
        model_.MyLocatorKeyPress(kEnterKey);
    } else if (watched == ui_->MyDOK) {
        model_.MyDOKKeyPress(kEnterKey);
    } else if (watched == ui_->Utc) {
        model_.UtcKeyPress(kEnterKey);
    }
    switch (model_.focus) {
        case SettingsDialog::Focus::MyLocator:
            ui_->MyLocator->setFocus();
            break;
        case SettingsDialog::Focus::MyDOK:
            ui_->MyDOK->setFocus();
            break;
        case SettingsDialog::Focus::Utc:
            ui_->Utc->setFocus();
            break;
        case SettingsDialog::Focus::Uebernehmen:
            ui_->Uebernehmen->setFocus();
            break;
        default:
            break;
    }
    return true;
}

}  // namespace kestrel::gui
