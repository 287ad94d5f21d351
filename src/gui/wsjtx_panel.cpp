#include "gui/wsjtx_panel.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QStatusBar>

#include "core/common/codepage.h"
#include "core/common/errors.h"
#include "core/session/main_window.h"
#include "gui/qt_text.h"
#include "gui/t_wsjtx_box.h"
#include "ui_t_main.h"

namespace kestrel::gui {

namespace {

// Often enough that a contact shows as it arrives; a round costs nothing while idle.
constexpr int kPollMs = 200;

}  // namespace

WsjtxPanel::WsjtxPanel(QMainWindow* window, MainWindow& model, Ui::TMain& form)
    : QObject(window), model_(model), form_(form), window_(window) {
    status_ = new QLabel(form.InfoBar1);
    status_->setObjectName(QStringLiteral("WsjtxStatus"));
    status_->setVisible(false);
    form.InfoBar1->addPermanentWidget(status_);

    auto* settings = new QAction(QStringLiteral("WS&JT-X"), window);
    settings->setObjectName(QStringLiteral("WsjtxEinstellungen1"));
    form.Optionen1->addAction(settings);
    connect(settings, &QAction::triggered, this, &WsjtxPanel::Settings);
    connect(&poll_, &QTimer::timeout, this, &WsjtxPanel::Poll);
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
            &WsjtxPanel::SaveBeforeExit);
    StartListener();
}

WsjtxPanel::~WsjtxPanel() = default;

void WsjtxPanel::StartListener() {
    // The old socket is closed first, so the new one can bind the same port.
    listener_.reset();
    failure_.clear();
    try {
        const WsjtxSettings settings = LoadWsjtxSettings(model_.BaseDir());
        if (settings.enabled) {
            listener_ = std::make_unique<WsjtxListener>(settings);
        }
    } catch (const KestrelError& e) {
        failure_ = e.what();
    }
    // Contacts still waiting for the lock are saved even after the link was switched off.
    if (listener_ || book_.Waiting() > 0) {
        poll_.start(kPollMs);
    } else {
        poll_.stop();
    }
    ShowStatus();
}

void WsjtxPanel::Poll() {
    if (listener_) {
        const std::vector<wsjtx::Message> messages = listener_->Take();
        if (!messages.empty() && highlighterLog_ != model_.Paths().logPath) {
            // Read once per log, when WSJT-X first speaks; a log switch reads the new one.
            try {
                highlighter_.Load(model_.Paths());
                highlighterLog_ = model_.Paths().logPath;
            } catch (const KestrelError& e) {
                failure_ = e.what();
            }
        }
        for (const wsjtx::Message& m : messages) {
            book_.Receive(m);
            for (const wsjtx::HighlightCallsign& h : highlighter_.Answer(m)) {
                listener_->Answer(wsjtx::SerializeMessage(h));
            }
        }
    }
    if (book_.Waiting() > 0) {
        try {
            for (const LoggedDigitalContact& logged :
                 book_.SaveWaiting(model_.Paths(), model_.Settings())) {
                model_.ShowQsoSavedBeside(logged.qso, logged.recordNumber, logged.countBefore);
                highlighter_.Add(logged.qso);
            }
            failure_.clear();
        } catch (const KestrelError& e) {
            // The contact stays waiting and is tried again next round; the operator sees why.
            failure_ = Cp1252FromUtf8("WSJT-X: QSO nicht gespeichert: ") + e.what();
        }
        form_.AllLabel1->setText(ToQt(model_.view.allLabel1));
        form_.AllLabel2->setText(ToQt(model_.view.allLabel2));
        form_.QSO->setText(ToQt(model_.view.qso));
    }
    if (!listener_ && book_.Waiting() == 0) {
        poll_.stop();
    }
    ShowStatus();
}

void WsjtxPanel::ShowStatus() {
    std::string text = failure_.empty() ? book_.Note() : failure_;
    if (listener_) {
        if (!listener_->Problem().empty()) {
            text = listener_->Problem();
        } else if (const std::uint64_t refused = listener_->Counts().refused; refused > 0) {
            text += (text.empty() ? "" : "; ") + std::string("WSJT-X: ") +
                    std::to_string(refused) + Cp1252FromUtf8(" ungültige Datagramme ignoriert");
        }
    }
    status_->setText(ToQt(text));
    status_->setVisible(!text.empty());
}

void WsjtxPanel::SaveBeforeExit() {
    poll_.stop();
    if (listener_) {
        for (const wsjtx::Message& m : listener_->Take()) {
            book_.Receive(m);
        }
        listener_.reset();
    }
    if (book_.Waiting() == 0) {
        return;
    }
    std::string why;
    try {
        (void)book_.SaveWaitingForLock(model_.Paths(), model_.Settings());
        why = book_.Note();
    } catch (const KestrelError& e) {
        why = e.what();
    }
    if (book_.Waiting() > 0) {
        // WSJT-X keeps its own log of them, from which they can be imported later.
        QMessageBox::warning(window_, ToQt(kApplicationTitle),
                             ToQt(Cp1252FromUtf8("Nicht ins Log übernommen: ") +
                                  book_.WaitingList() + "\n" + why));
    }
}

void WsjtxPanel::Settings() {
    TWsjtxBox dialog(window_, model_.BaseDir());
    if (dialog.exec() == QDialog::Accepted) {
        StartListener();
    }
    window_->activateWindow();
}

}  // namespace kestrel::gui
