// Saving a contact (F12): the master-data decision, the master record, the QSO record and its
// index entry, the summary line, the next number, the cleared fields.

#include "core/common/codepage.h"
#include "core/common/text.h"
#include "core/config/integer_text.h"
#include "core/logview/line_format.h"
#include "core/ports/contest_port.h"
#include "core/ports/station_port.h"
#include "core/session/locator_rule.h"
#include "core/session/main_window.h"
#include "core/store/log_transaction.h"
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
    RefuseNoLocator(view.locatorBox.text, true);
    RefuseWithoutOwnCall(settings_.myCall);
    // A full log refuses the save before the master-data question and before a new master
    // record is appended: a refused save writes nothing to any of the log's files.
    RefuseWhenLogFull(paths_);
    if (station != nullptr) {
        if (const auto earlier = station->DuplicateOf(
                paths_, {view.call, view.qrgBox.Text(), remarkText, view.datum})) {
            // The earlier contact goes into the summary display the way the lookup shows a
            // match, so the operator sees what it collides with while deciding.
            view.allLabel1 = view.allLabel2;
            view.allLabel2 = *earlier;
            if (!prompts_.ConfirmDuplicate(*earlier)) {
                // Declined: the contact stays in the fields and the operator types on in the
                // input line.
                view.focus = Control::Eingabe;
                return;
            }
        }
    }

    const std::uint8_t decision = DecideMasterData();
    if (decision == kMasterCancel) {
        return;
    }
    // The master record, the QSO and its index entry go in as one change under the log's
    // lock; the numbers come from the files as they are now, so a contact another station
    // saved meanwhile is counted, and nothing on screen changes until the change is done.
    LogTransaction change(paths_);  // Save in store/log_changes.h
    MasterRecord m{};
    std::uint8_t variant = 0;
    std::int32_t masterNumber = 0;
    switch (decision) {
        case kMasterNew:
            variant = static_cast<std::uint8_t>(state.masterVariant + 1);
            m = BuildMasterRecord(variant);
            masterNumber = change.AppendMaster(m);
            break;
        case kMasterChange:
            variant = static_cast<std::uint8_t>(ToInteger(view.stammSatzC.Text()));
            masterNumber = ToInteger(view.sc.Text());
            m = BuildMasterRecord(variant);
            change.RewriteMaster(masterNumber, m);
            break;
        default:
            variant = static_cast<std::uint8_t>(ToInteger(view.stammSatzC.Text()));
            masterNumber = ToInteger(view.sc.Text());
            change.ReadMaster(state.masterRecordNumber, m);
            break;
    }
    const QsoRecord q = BuildQsoRecord(static_cast<std::uint16_t>(masterNumber), variant);
    const std::int32_t countBefore = change.QsoCount();
    const std::uint16_t recordNumber = change.AppendQso(q);
    if (contest != nullptr) {
        contest->QsoAppended(change, recordNumber, q);
    }
    change.Commit();

    if (decision == kMasterNew) {
        state.masterVariant = variant;
        view.stammSatzC.Add(std::to_string(state.masterVariant));
        view.stammSatzC.SelectLast();
        state.masterRecordNumber = masterNumber;
        provisionalMasterItem_ = false;
        view.sc.Add(std::to_string(state.masterRecordNumber));
        view.sc.SelectLast();
    }
    SaveQso(m, q, recordNumber, countBefore);
    if (contest != nullptr) {
        contest->QsoSaved(q);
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

void MainWindow::SaveQso(const MasterRecord& master, const QsoRecord& q,
                         std::uint16_t recordNumber, std::int32_t countBefore) {
    // The number the file gave the QSO, so the display cannot drift from the log.
    const std::int32_t number = static_cast<std::int32_t>(recordNumber) + 1;
    const std::int32_t foreign = countBefore - (state.nextQsoNumber - 1);
    if (foreign != 0 && countBefore >= 1) {
        // Another station logged in between: the line above ours is the log's real previous
        // QSO, not the one this window saved last.
        QsoRecord previous{};
        ReadQso(paths_, static_cast<std::uint16_t>(countBefore - 1), previous);
        std::string above(1, ' ');
        above += FormatSummaryLine(previous, static_cast<std::uint32_t>(countBefore));
        view.allLabel2 = above;
    }
    // Appended, not literal + temporary: GCC 12 at -O3 takes that for an overlapping copy
    // (-Wrestrict).
    std::string summary(1, ' ');
    summary += FormatSummaryLine(q, static_cast<std::uint32_t>(number));
    PushSummaryLine(summary);
    state.nextQsoNumber = number + 1;
    view.qso = std::to_string(state.nextQsoNumber);
    ClearEntryFields();
    if (foreign > 0) {
        view.panels[2] = Cp1252FromUtf8(
            foreign == 1 ? "1 QSO von einem anderen Arbeitsplatz kam dazu."
                         : std::to_string(foreign) +
                               " QSOs von einem anderen Arbeitsplatz kamen dazu.");
    }
    state.currentMaster = master;
    state.currentQso = q;
    view.focus = Control::Eingabe;
}

}  // namespace kestrel
