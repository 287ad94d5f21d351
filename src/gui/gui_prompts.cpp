#include "gui/gui_prompts.h"

#include <QAbstractButton>
#include <QMessageBox>

#include "core/session/main_window.h"
#include "gui/dialogs.h"
#include "gui/qt_text.h"

namespace kestrel::gui {

namespace {

// Hands the keyboard back to the main window once a question is answered, also where no
// window manager does it, so the operator types on without reaching for the mouse.
template <typename Dialog>
int RunModal(Dialog& dialog, QWidget* owner) {
    const int result = dialog.exec();
    if (owner != nullptr) {
        owner->activateWindow();
    }
    return result;
}

}  // namespace

MasterDecision GuiPrompts::AskMasterData() {
    TStammDatenEntscheidung dialog(owner_);
    RunModal(dialog, owner_);
    return dialog.Decision();
}

FieldChoice GuiPrompts::AskFieldChoice() {
    TEingabeBox dialog(owner_);
    RunModal(dialog, owner_);
    return dialog.Choice();
}

bool GuiPrompts::AskOwnLocator(std::string& locator) {
    TMyL dialog(owner_, locator);
    if (RunModal(dialog, owner_) != QDialog::Accepted) {
        return false;
    }
    locator = dialog.Locator();
    return true;
}

bool GuiPrompts::ConfirmExit() {
    QMessageBox box(QMessageBox::NoIcon, ToQt(kApplicationTitle),
                    QStringLiteral("Programm Kestrel wirklich beenden..?"),
                    QMessageBox::Ok | QMessageBox::Abort, owner_);
    return RunModal(box, owner_) == QMessageBox::Ok;
}

bool GuiPrompts::OfferRepair(const std::string& findings) {
    QMessageBox box(QMessageBox::Warning, ToQt(kApplicationTitle), ToQt(findings),
                    QMessageBox::Yes | QMessageBox::No, owner_);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("&Ja"));
    box.button(QMessageBox::No)->setText(QStringLiteral("&Nein"));
    box.setDefaultButton(QMessageBox::No);
    return RunModal(box, owner_) == QMessageBox::Yes;
}

bool GuiPrompts::ConfirmDuplicate(const std::string& earlierLine) {
    QMessageBox box(QMessageBox::Warning, ToQt(kApplicationTitle),
                    QStringLiteral("Doppelte Verbindung – trotzdem speichern?"),
                    QMessageBox::Yes | QMessageBox::No, owner_);
    box.setInformativeText(ToQt(earlierLine));
    // Enter must not save a duplicate by accident.
    box.setDefaultButton(QMessageBox::No);
    return RunModal(box, owner_) == QMessageBox::Yes;
}

}  // namespace kestrel::gui
