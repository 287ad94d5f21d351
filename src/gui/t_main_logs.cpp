// The main window's commands that page, edit and switch logs: "&Log", "&WorkLog" (F10),
// F11, "&Logbuch-Status", "L&og laden", "&Neues Log" and "&Allgemein".

#include <QFileDialog>
#include <QMessageBox>

#include "core/logview/logbook_status.h"
#include "core/session/log_commands.h"
#include "gui/dialogs.h"
#include "gui/qt_text.h"
#include "gui/t_log_edit.h"
#include "gui/t_log_edit_screen.h"
#include "gui/t_logbuch_status.h"
#include "gui/t_main.h"
#include "gui/t_w_log_edit.h"
#include "ui_t_main.h"

namespace kestrel::gui {

void TMain::ConnectLogCommands() {
    connect(ui_->LogBearbeiten1, &QAction::triggered, this, &TMain::LogBearbeiten1Click);
    connect(ui_->WorkLog1, &QAction::triggered, this, &TMain::WorkLog1Click);
    connect(ui_->LastContestEdit1, &QAction::triggered, this, &TMain::LastContestEdit1Click);
    connect(ui_->Loginfos1, &QAction::triggered, this, &TMain::Loginfos1Click);
    connect(ui_->Logladen1, &QAction::triggered, this, &TMain::Logladen1Click);
    connect(ui_->NeuesLog1, &QAction::triggered, this, &TMain::Einstellungen1Click);
    connect(ui_->Einstellungen1, &QAction::triggered, this, &TMain::Einstellungen1Click);
}

void TMain::LogBearbeiten1Click() {
    Handle([this] {
        TLogEdit list(this, *model_, logClock_);
        list.exec();
    });
}

void TMain::WorkLog1Click() {
    Handle([this] {
        if (!model_->state.foundAny) {
            return;
        }
        TWLogEdit list(this, *model_, logClock_);
        list.exec();
    });
}

void TMain::LastContestEdit1Click() {
    Handle([this] {
        if (!kestrel::LastContestEdit1Click(*model_)) {
            return;
        }
        TLogEditScreen dialog(this, EditTargetOf(*model_), model_->Settings(), logClock_);
        dialog.exec();
    });
}

void TMain::Loginfos1Click() {
    Handle([this] {
        const LogbookStatus status = ReadLogbookStatus(model_->Paths());
        if (status.error) {
            // The dialog still opens and shows what could be read before the failure.
            QMessageBox::critical(this, ToQt(kApplicationTitle), ToQt(*status.error));
        }
        TLogbuchStatus dialog(this, status);
        dialog.exec();
    });
}

void TMain::Logladen1Click() {
    QFileDialog dialog(this, QStringLiteral("Log laden"), ToQt(model_->BaseDir() + "Log/"),
                       QStringLiteral("LogFiles (*.LOG *.log)"));
    dialog.setObjectName(QStringLiteral("OpenDialog1"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    // The log's name is all that counts: a plain list of the files.
    dialog.setViewMode(QFileDialog::List);
    dialog.resize(600, 400);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    const QString chosen = dialog.selectedFiles().constFirst();
    Handle([this, &chosen] { model_->Logladen1Click(FromQt(chosen)); });
}

void TMain::Einstellungen1Click() {
    Handle([this] {
        model_->Einstellungen1Click([this](StationSettings& settings, const std::string& path) {
            TEinstellungenBox dialog(this, settings, path);
            dialog.exec();
        });
    });
}

}  // namespace kestrel::gui
