#include "gui/t_karten_einstellungen.h"

#include "core/config/ini_file.h"
#include "core/mapbind/map_settings_dialog.h"
#include "gui/error_boundary.h"
#include "ui_t_karten_einstellungen.h"

namespace kestrel::gui {

TKartenEinstellungen::TKartenEinstellungen(QWidget* parent, StationSettings& settings,
                                           std::string settingsPath)
    : QDialog(parent),
      ui_(std::make_unique<Ui::TKartenEinstellungen>()),
      settings_(settings),
      settingsPath_(std::move(settingsPath)) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(sizeHint());
    const KartenEinstellungen shown = OpenKartenEinstellungen(settings_);
    ui_->RadioButton1->setChecked(shown.radioButton1);
    ui_->RadioButton2->setChecked(shown.radioButton2);
    ui_->CheckBox1->setChecked(shown.checkBox1);
    connect(ui_->Button1, &QPushButton::clicked, this, &TKartenEinstellungen::Button1Click);
    connect(ui_->Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TKartenEinstellungen::~TKartenEinstellungen() = default;

void TKartenEinstellungen::Button1Click() {
    KartenEinstellungen chosen;
    chosen.radioButton1 = ui_->RadioButton1->isChecked();
    chosen.radioButton2 = ui_->RadioButton2->isChecked();
    chosen.checkBox1 = ui_->CheckBox1->isChecked();
    IniFile ini(settingsPath_);
    // A failed write is shown and the dialog stays open, so nothing chosen is lost.
    if (RunGuarded(this, [&] { AcceptKartenEinstellungen(chosen, ini, settings_); })) {
        accept();
    }
}

}  // namespace kestrel::gui
