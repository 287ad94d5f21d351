// Saving a contact (F12): the master-data decision, the master record, the QSO record and its
// index entry, the summary line, the next number, the cleared fields.

#include "core/common/text.h"
#include "core/config/integer_text.h"
#include "core/logview/line_format.h"
#include "core/session/main_window.h"
#include "core/station/station_port.h"
#include "core/store/master_file.h"
#include "core/store/qso_file.h"

namespace kestrel {

namespace {

std::uint16_t FieldNumber(const std::string& text) {
    return text.empty() ? 0 : static_cast<std::uint16_t>(ToInteger(text));
}

}  // namespace

void MainWindow::CreateLog() {
    if (view.call.empty()) {
        return;
    }
    // A mistyped time or distance is refused before the operator is asked about master data
    // and before any master record is written, so a failed save leaves no trace in the files.
    (void)BuildQsoRecord(0, 0);
    RefuseWithoutOwnCall(settings_.myCall);
    // A full log refuses the save before the master-data question and before a new master
    // record is appended: a refused save writes nothing to any of the log's files.
    RefuseWhenLogFull(paths_);
    if (station != nullptr && !station->ConfirmSave(*this)) {
        return;
    }

    switch (DecideMasterData()) {
        case kMasterNew: {
            ++state.masterVariant;
            view.stammSatzC.Add(std::to_string(state.masterVariant));
            view.stammSatzC.SelectLast();
            const MasterRecord m = BuildMasterRecord(state.masterVariant);
            state.masterRecordNumber = AppendMaster(paths_, m);
            provisionalMasterItem_ = false;
            view.sc.Add(std::to_string(state.masterRecordNumber));
            view.sc.SelectLast();
            SaveQso(m);
            break;
        }
        case kMasterChange: {
            const MasterRecord m =
                BuildMasterRecord(static_cast<std::uint8_t>(ToInteger(view.stammSatzC.Text())));
            RewriteMaster(paths_, m, ToInteger(view.sc.Text()));
            SaveQso(m);
            break;
        }
        case kMasterCancel:
            break;
        default: {
            MasterRecord m{};
            ReadMaster(paths_, static_cast<std::uint16_t>(state.masterRecordNumber), m);
            SaveQso(m);
            break;
        }
    }
}

std::uint8_t MainWindow::DecideMasterData() {
    if (state.newMasterFlag) {
        state.masterVariant = 0;
        return kMasterNew;
    }
    const MasterRecord& cm = state.currentMaster;
    if (view.dok == cm.dok.View() && view.qth == cm.qth.View() && view.name == cm.name.View() &&
        view.yl == cm.yl.Get()) {
        return kMasterUnchanged;
    }
    switch (prompts_.AskMasterData()) {
        case MasterDecision::New:
            state.newMasterFlag = true;
            state.changeMasterFlag = false;
            return kMasterNew;
        case MasterDecision::Change:
            state.newMasterFlag = false;
            state.changeMasterFlag = true;
            return kMasterChange;
        case MasterDecision::Cancel:
        case MasterDecision::Closed:
            // Closing the question without an answer saves nothing, exactly like
            // "Abbrechen": an earlier "Ändern" must not be repeated behind the operator's back.
            state.newMasterFlag = false;
            state.changeMasterFlag = false;
            return kMasterCancel;
    }
    return kMasterCancel;
}

MasterRecord MainWindow::BuildMasterRecord(std::uint8_t variant) const {
    MasterRecord m{};
    const auto slash = view.call.find('/');
    m.call = std::string_view(view.call).substr(0, slash);
    m.name = view.name;
    m.qth = view.qth;
    m.dok = view.dok;
    m.locator = view.locatorBox.text;
    m.variant = variant;
    m.yl.Set(view.yl);
    m.datum = view.datum;
    m.startTime = view.zeit;
    return m;
}

QsoRecord MainWindow::BuildQsoRecord(std::uint16_t masterIndex, std::uint8_t masterVariant) const {
    QsoRecord q{};
    q.call = view.call;
    q.locator = view.locatorBox.text;
    q.masterIndex = static_cast<std::int32_t>(masterIndex);
    q.masterVariant = masterVariant;
    SetQsoDate(q, view.datum);
    SetQsoStartTime(q, view.zeit);
    q.endTime = CurrentTimeText();
    q.band = view.qrgBox.Text();
    q.bandIndex = static_cast<std::uint8_t>(std::max(view.qrgBox.selected, 0));
    q.mode = view.modeBox.Text();
    q.modeIndex = static_cast<std::uint8_t>(std::max(view.modeBox.selected, 0));
    q.rstSent = view.rstG;
    q.rstReceived = view.rstE.empty() ? std::string("59") : view.rstE;
    q.qrb = FieldNumber(view.qrb);
    q.winkel = FieldNumber(view.winkel);
    q.infoText = tInfos.text;
    q.infoMark.Set(tInfos.mark);
    q.portable.Set(view.pButton1);
    q.mobile.Set(view.mButton1);
    q.qslAn.Set(view.qslAn);
    q.qslAb.Set(view.qslAb);
    q.bemerkung = remarkText;
    q.ownLocator = settings_.myLocator;
    return q;
}

void MainWindow::SaveQso(const MasterRecord& master) {
    const auto v = static_cast<std::uint8_t>(ToInteger(view.stammSatzC.Text()));
    const auto n = static_cast<std::uint16_t>(ToInteger(view.sc.Text()));
    const QsoRecord q = BuildQsoRecord(n, v);
    const std::uint16_t recordNumber = AppendQso(paths_, q);
    // The number the file gave the QSO, so the display cannot drift from the log.
    const std::int32_t number = static_cast<std::int32_t>(recordNumber) + 1;
    PushSummaryLine(" " + FormatSummaryLine(q, static_cast<std::uint32_t>(number)));
    state.nextQsoNumber = number + 1;
    view.qso = std::to_string(state.nextQsoNumber);
    ClearEntryFields();
    state.currentMaster = master;
    state.currentQso = q;
    view.focus = Control::Eingabe;
}

}  // namespace kestrel
