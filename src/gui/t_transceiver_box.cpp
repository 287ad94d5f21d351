#include "gui/t_transceiver_box.h"

#include <QMessageBox>

#include "core/session/main_window.h"
#include "gui/error_boundary.h"
#include "gui/qt_text.h"
#include "ui_t_transceiver_box.h"

namespace kestrel::gui {

namespace {

struct Fields {
    QCheckBox* enabled;
    QLineEdit* model;
    QLineEdit* port;
    QLineEdit* poll;
};

void Fill(const Fields& f, const DeviceSettings& s) {
    const DeviceFormTexts t = ToForm(s);
    f.enabled->setChecked(t.enabled);
    f.model->setText(ToQt(t.model));
    f.port->setText(ToQt(t.port));
    f.poll->setText(ToQt(t.pollMs));
}

DeviceFormTexts Read(const Fields& f) {
    return {f.enabled->isChecked(), FromQt(f.model->text().trimmed()),
            FromQt(f.port->text().trimmed()), FromQt(f.poll->text().trimmed())};
}

}  // namespace

TTransceiverBox::TTransceiverBox(QWidget* owner, std::string baseDir)
    : QDialog(owner), ui_(new Ui::TTransceiverBox), baseDir_(std::move(baseDir)) {
    ui_->setupUi(this);
    Fill({ui_->RigAktiv, ui_->RigModell, ui_->RigAnschluss, ui_->RigAbfrage},
         LoadDeviceSettings(baseDir_, kRigSection));
    Fill({ui_->RotAktiv, ui_->RotModell, ui_->RotAnschluss, ui_->RotAbfrage},
         LoadDeviceSettings(baseDir_, kRotatorSection));
    connect(ui_->Uebernehmen, &QPushButton::clicked, this, &TTransceiverBox::UebernehmenClick);
    connect(ui_->Abbrechen, &QPushButton::clicked, this, &QDialog::reject);
}

TTransceiverBox::~TTransceiverBox() = default;

void TTransceiverBox::UebernehmenClick() {
    DeviceSettings rig;
    DeviceSettings rotator;
    std::string message;
    if (!FromForm(Read({ui_->RigAktiv, ui_->RigModell, ui_->RigAnschluss, ui_->RigAbfrage}), rig,
                  message) ||
        !FromForm(Read({ui_->RotAktiv, ui_->RotModell, ui_->RotAnschluss, ui_->RotAbfrage}),
                  rotator, message)) {
        QMessageBox::critical(this, ToQt(kApplicationTitle), ToQt(message));
        return;
    }
    const bool written = RunGuarded(this, [&] {
        SaveDeviceSettings(baseDir_, kRigSection, rig);
        SaveDeviceSettings(baseDir_, kRotatorSection, rotator);
    });
    if (written) {
        accept();
    }
}

}  // namespace kestrel::gui
