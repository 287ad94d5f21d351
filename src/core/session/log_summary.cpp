// The two summary lines of the main window and the fields filled from a call's last contact.

#include <filesystem>

#include "core/config/integer_text.h"
#include "core/logview/line_format.h"
#include "core/session/main_window.h"
#include "core/store/master_file.h"
#include "core/store/qso_file.h"

namespace kestrel {

void MainWindow::PushSummaryLine(const std::string& line) {
    view.allLabel1 = std::move(view.allLabel2);
    view.allLabel2 = line;
}

void MainWindow::ShowQsoSavedBeside(const QsoRecord& qso, std::int32_t recordNumber,
                                    std::int32_t countBefore) {
    const std::int32_t number = recordNumber + 1;
    view.allLabel1 = view.allLabel2;
    std::string line(1, ' ');
    line += FormatSummaryLine(qso, static_cast<std::uint32_t>(number));
    view.allLabel2 = std::move(line);
    // The operator's next F12 then counts this contact as the window's own, not as one from
    // another station.
    if (state.nextQsoNumber - 1 == countBefore) {
        state.nextQsoNumber = number + 1;
        view.qso = std::to_string(state.nextQsoNumber);
    }
}

void MainWindow::RefreshLogSummary() {
    std::int32_t count = 0;
    QsoRecord last{};
    if (std::filesystem::exists(paths_.logPath)) {
        if (std::filesystem::exists(paths_.stdPath)) {
            state.masterRecordNumber = CountMasters(paths_);
        }
        count = CountQsos(paths_);
        if (count >= 2) {
            QsoRecord previous{};
            ReadQso(paths_, static_cast<std::uint16_t>(count - 2), previous);
            // Appended, not literal + temporary: GCC 12 at -O3 takes that for an overlapping
            // copy (-Wrestrict).
            view.allLabel1.assign(1, ' ');
            view.allLabel1 += FormatSummaryLine(previous, static_cast<std::uint32_t>(count - 1));
        }
        if (count >= 1) {
            ReadQso(paths_, static_cast<std::uint16_t>(count - 1), last);
        }
        if (count >= 2) {
            view.allLabel2.assign(1, ' ');
            view.allLabel2 += FormatSummaryLine(last, static_cast<std::uint32_t>(count));
        }
    }
    state.nextQsoNumber = count + 1;
    view.qso = std::to_string(state.nextQsoNumber);
    // A log with one QSO still has a last QSO and its master record; an empty log has blank
    // records, never what an earlier log left behind.
    MasterRecord master{};
    if (count >= 1) {
        ReadMaster(paths_, static_cast<std::uint16_t>(last.masterIndex.Get()), master);
    }
    state.currentQso = last;
    state.currentMaster = master;
}

void MainWindow::FillEntryFromPreviousQso(const QsoRecord& record) {
    view.stammSatzC.SelectLast();
    view.sc.selected = view.stammSatzC.selected;
    MasterRecord m{};
    ReadMaster(paths_, static_cast<std::uint16_t>(ToInteger(view.sc.Text())), m);
    view.name = m.name.Str();
    view.qth = m.qth.Str();
    view.dok = m.dok.Str();
    view.locatorBox.text = record.locator.Str();
    view.qrb = std::to_string(record.qrb.Get());
    view.winkel = std::to_string(record.winkel.Get());
    view.yl = m.yl.Get();
    state.masterRecordNumber = record.masterIndex.Get();
    state.masterVariant = record.masterVariant;
    state.currentMaster = m;
    LookupDok();
}

}  // namespace kestrel
