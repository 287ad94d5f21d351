#include "gui/interchange_menu.h"

#include <tuple>

#include <QAction>
#include <QCoreApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>

#include "core/common/bands.h"
#include "core/common/file_io.h"
#include "core/interchange/adif_export.h"
#include "core/interchange/adif_import.h"
#include "core/interchange/cabrillo_export.h"
#include "core/interchange/edi_export.h"
#include "core/interchange/edi_export_dialog.h"
#include "core/interchange/interchange_error.h"
#include "gui/qt_text.h"
#include "ui_t_edi_export.h"

namespace kestrel::gui {
namespace {

// Paths go to the file system in its own encoding, not through the log's code page.
std::string LocalPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString Lines(const std::vector<std::string>& cp1252Lines, std::size_t limit = 30) {
    QStringList out;
    for (std::size_t i = 0; i < cp1252Lines.size() && i < limit; ++i) {
        out << ToQt(cp1252Lines[i]);
    }
    if (cp1252Lines.size() > limit) {
        out << QStringLiteral("… und %1 weitere").arg(cp1252Lines.size() - limit);
    }
    return out.join(QLatin1Char('\n'));
}

void ShowResult(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::information(parent, title, text);
}

void ExportAdifClick(QWidget* window, MainWindow& model, const Clock& clock) {
    QString selected;
    QString chosen = QFileDialog::getSaveFileName(
        window, QStringLiteral("ADIF exportieren"), ToQt(model.BaseDir()),
        QStringLiteral("ADIF-XML (*.adx);;ADIF-Text (*.adi)"), &selected);
    if (chosen.isEmpty()) {
        return;
    }
    if (!AdifFormatOfFileName(LocalPath(chosen))) {
        chosen += selected.contains(QStringLiteral(".adi")) ? QStringLiteral(".adi")
                                                            : QStringLiteral(".adx");
    }
    const std::string path = LocalPath(chosen);
    const AdifExport result = ExportAdifToFile(model.Paths(), model.Settings(), clock,
                                               *AdifFormatOfFileName(path), path);
    QString text = QStringLiteral("%1 QSOs exportiert nach\n%2").arg(result.qsoCount).arg(chosen);
    if (!result.problems.empty()) {
        text += QStringLiteral("\n\n") + Lines(result.problems);
    }
    ShowResult(window, QStringLiteral("ADIF exportieren"), text);
}

void ImportAdifClick(QWidget* window, MainWindow& model) {
    const QString chosen = QFileDialog::getOpenFileName(
        window, QStringLiteral("ADIF importieren"), ToQt(model.BaseDir()),
        QStringLiteral("ADIF (*.adi *.adx *.adif *.ADI *.ADX *.ADIF);;Alle Dateien (*)"));
    if (chosen.isEmpty()) {
        return;
    }
    QProgressDialog progress(QStringLiteral("ADIF wird gelesen …"), QStringLiteral("Abbrechen"), 0,
                             100, window);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    const ImportSummary summary = ImportAdifFile(model.Paths(), model.Settings(), LocalPath(chosen),
                                                 [&progress](std::size_t done, std::size_t total) {
                                                     progress.setMaximum(static_cast<int>(total));
                                                     progress.setValue(static_cast<int>(done));
                                                     QCoreApplication::processEvents();
                                                     return !progress.wasCanceled();
                                                 });
    progress.reset();
    // The main window's QSO number and summary lines follow the grown log.
    model.RefreshLogSummary();
    ShowResult(window, QStringLiteral("ADIF importieren"), Lines(FormatImportSummary(summary)));
}

void ExportEdiClick(QWidget* window, MainWindow& model) {
    QDialog dialog(window);
    Ui::TEdiExport form;
    form.setupUi(&dialog);
    EdiExportDialog edi(LoadEdiSettings(model.BaseDir()));
    for (const std::string& band : edi.bands) {
        form.BandBox->addItem(ToQt(band));
    }
    form.BandBox->setCurrentIndex(edi.band);
    // The hint in the empty contest field is read whole.
    form.Contest->setMinimumWidth(
        form.Contest->fontMetrics().horizontalAdvance(form.Contest->placeholderText()) + 16);
    std::vector<QLineEdit*> fields;
    for (const EdiHeaderEntry& entry : edi.entries) {
        auto* field = new QLineEdit(form.KopfzeilenInhalt);
        field->setObjectName(QStringLiteral("Edi") + ToQt(entry.key));
        field->setPlaceholderText(ToQt(entry.placeholder));
        field->setText(ToQt(entry.text));
        form.KopfzeilenLayout->addRow(ToQt(entry.label), field);
        // Tab goes from the contest name through the keys to the buttons.
        QWidget::setTabOrder(fields.empty() ? static_cast<QWidget*>(form.Contest) : fields.back(),
                             field);
        fields.push_back(field);
    }
    if (!fields.empty()) {
        QWidget::setTabOrder(fields.back(), form.Buttons);
    }
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    edi.band = form.BandBox->currentIndex();
    edi.contest = FromQt(form.Contest->text());
    edi.from = FromQt(form.Von->text());
    edi.to = FromQt(form.Bis->text());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        edi.entries[i].text = FromQt(fields[i]->text());
    }
    // The station's entries are kept for the next contest, whatever comes of this export.
    SaveEdiSettings(model.BaseDir(), edi.Kept());
    const EdiOptions options = edi.Options();
    const EdiExport result = ExportEdi(model.Paths(), model.Settings(), options, model.BaseDir());
    // Everything a contest robot would refuse, all at once, before anything is written.
    if (!result.findings.empty() &&
        QMessageBox::question(
            window, QStringLiteral("EDI exportieren"),
            QStringLiteral("Die Prüfung fand %1 Beanstandung(en):\n\n")
                    .arg(result.findings.size()) +
                Lines(result.findings) +
                QStringLiteral("\n\nContest-Auswerter können das Log so zurückweisen. "
                               "Trotzdem speichern?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes) {
        return;
    }
    RefuseEdiWithoutPeriod(options);
    QString chosen =
        QFileDialog::getSaveFileName(window, QStringLiteral("EDI exportieren"),
                                     ToQt(model.BaseDir()), QStringLiteral("EDI (*.edi)"));
    if (chosen.isEmpty()) {
        return;
    }
    chosen = QString::fromStdString(WithEdiSuffix(chosen.toStdString()));
    ReplaceFile(LocalPath(chosen), result.content);
    QString text = ToQt(EdiExportSummary(result)) + QLatin1Char('\n') + chosen;
    if (!result.problems.empty()) {
        text += QStringLiteral("\n\n") + Lines(result.problems);
    }
    ShowResult(window, QStringLiteral("EDI exportieren"), text);
}

// Cabrillo: the contest's name and period and the band (or all), the station's entries from
// the "[EDI]" settings.
void ExportCabrilloClick(QWidget* window, MainWindow& model) {
    QDialog dialog(window);
    dialog.setWindowTitle(QStringLiteral("Cabrillo exportieren"));
    auto* layout = new QFormLayout(&dialog);
    auto* contest = new QLineEdit(&dialog);
    contest->setObjectName(QStringLiteral("CabrilloContest"));
    contest->setPlaceholderText(QStringLiteral("z. B. DARC-UKW"));
    auto* from = new QLineEdit(&dialog);
    from->setObjectName(QStringLiteral("CabrilloVon"));
    from->setPlaceholderText(QStringLiteral("TT.MM.JJJJ hh:mm"));
    auto* to = new QLineEdit(&dialog);
    to->setObjectName(QStringLiteral("CabrilloBis"));
    to->setPlaceholderText(QStringLiteral("TT.MM.JJJJ hh:mm"));
    auto* band = new QComboBox(&dialog);
    band->setObjectName(QStringLiteral("CabrilloBand"));
    band->addItem(QStringLiteral("alle"));
    for (const std::string_view b : kVhfBands) {
        band->addItem(ToQt(std::string(b)));
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->setObjectName(QStringLiteral("Buttons"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addRow(QStringLiteral("Contest:"), contest);
    layout->addRow(QStringLiteral("Von:"), from);
    layout->addRow(QStringLiteral("Bis:"), to);
    layout->addRow(QStringLiteral("Band:"), band);
    layout->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    EdiOptions options;
    options.header = LoadEdiSettings(model.BaseDir());
    options.contestName = FromQt(contest->text().trimmed());
    options.band = band->currentIndex() > 0 ? FromQt(band->currentText()) : std::string();
    for (auto [field, endOfDay, target] : {std::tuple{from, false, &options.from},
                                           std::tuple{to, true, &options.to}}) {
        const QString text = field->text().trimmed();
        if (text.isEmpty()) {
            continue;
        }
        *target = ParseEdiDateTime(FromQt(text), endOfDay);
        if (!*target) {
            throw InterchangeError(FromQt(
                QStringLiteral("'%1' ist kein Datum der Form TT.MM.JJJJ oder TT.MM.JJJJ hh:mm.")
                    .arg(text)));
        }
    }
    // Built before the file is chosen: a log that cannot be a Cabrillo file writes nothing.
    const CabrilloExport result = ExportCabrillo(model.Paths(), model.Settings(), options);
    QString chosen = QFileDialog::getSaveFileName(window, QStringLiteral("Cabrillo exportieren"),
                                                  ToQt(model.BaseDir()),
                                                  QStringLiteral("Cabrillo (*.log *.cbr)"));
    if (chosen.isEmpty()) {
        return;
    }
    if (!chosen.contains(QLatin1Char('.'))) {
        chosen += QStringLiteral(".log");
    }
    ReplaceFile(LocalPath(chosen), result.content);
    ShowResult(window, QStringLiteral("Cabrillo exportieren"),
               QStringLiteral("%1 QSOs, %2 Punkte exportiert nach\n%3")
                   .arg(result.qsoCount)
                   .arg(result.points)
                   .arg(chosen));
}

}  // namespace

void AddInterchangeActions(QWidget* window, QMenu* menu, QAction* before, MainWindow& model,
                           const Clock& clock, HandlerRunner run) {
    auto* exportAdif = new QAction(QStringLiteral("ADIF exportieren…"), menu);
    auto* importAdif = new QAction(QStringLiteral("ADIF importieren…"), menu);
    auto* exportEdi = new QAction(QStringLiteral("EDI exportieren…"), menu);
    exportAdif->setObjectName(QStringLiteral("AdifExport1"));
    importAdif->setObjectName(QStringLiteral("AdifImport1"));
    auto* exportCabrillo = new QAction(QStringLiteral("Cabrillo exportieren…"), menu);
    exportEdi->setObjectName(QStringLiteral("EdiExport1"));
    exportCabrillo->setObjectName(QStringLiteral("CabrilloExport1"));
    menu->insertActions(before, {exportAdif, importAdif, exportEdi, exportCabrillo});
    menu->insertSeparator(before);
    QObject::connect(exportAdif, &QAction::triggered, window, [=, &model, &clock] {
        run([=, &model, &clock] { ExportAdifClick(window, model, clock); });
    });
    QObject::connect(importAdif, &QAction::triggered, window,
                     [=, &model] { run([=, &model] { ImportAdifClick(window, model); }); });
    QObject::connect(exportEdi, &QAction::triggered, window,
                     [=, &model] { run([=, &model] { ExportEdiClick(window, model); }); });
    QObject::connect(exportCabrillo, &QAction::triggered, window,
                     [=, &model] { run([=, &model] { ExportCabrilloClick(window, model); }); });
}

}  // namespace kestrel::gui
