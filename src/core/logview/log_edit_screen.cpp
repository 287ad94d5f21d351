#include "core/logview/log_edit_screen.h"

#include <cstring>
#include <utility>

#include "core/common/bands.h"
#include "core/common/codepage.h"
#include "core/common/datetime.h"
#include "core/common/errors.h"
#include "core/common/keys.h"
#include "core/common/text.h"
#include "core/config/integer_text.h"
#include "core/geo/distance.h"
#include "core/logview/line_format.h"
#include "core/store/log_transaction.h"
#include "core/store/master_file.h"
#include "core/store/qso_file.h"
#include "core/store/qso_extras.h"

namespace kestrel {

namespace {

// The distance and bearing fields stay empty for a locator no conversion accepts; such a QSO
// is stored with 0 km and 0 degrees, as the main window stores it, instead of refusing it.
std::uint16_t FieldNumber(const std::string& text) {
    if (TrimAscii(text).empty()) {
        return 0;
    }
    const std::int32_t value = ToInteger(text);
    if (value < 0 || value > 0xFFFF) {
        throw ConvertError(text);
    }
    return static_cast<std::uint16_t>(value);
}

const std::string& SelectedItem(const std::vector<std::string>& items, int selected,
                                const char* message) {
    if (selected < 0 || selected >= static_cast<int>(items.size())) {
        throw KestrelError(message);
    }
    return items[static_cast<std::size_t>(selected)];
}

std::string FieldChange(const char* caption, const std::string& was, const std::string& is) {
    if (was == is) {
        return {};
    }
    return Cp1252FromUtf8(std::string("  ") + caption + ": jetzt \u201E") + is +
           Cp1252FromUtf8("\u201C, vorher \u201E") + was + Cp1252FromUtf8("\u201C\n");
}

std::string Mark(bool set) { return set ? "x" : "-"; }

// The fields another station changed, one line each (Bemerkung: jetzt „Contest“, vorher „“).
std::string DescribeQsoChange(const QsoRecord& was, const QsoRecord& is) {
    std::string text;
    text += FieldChange("Call", was.call.Str(), is.call.Str());
    text += FieldChange("Locator", was.locator.Str(), is.locator.Str());
    text += FieldChange("Datum", was.datum.Str(), is.datum.Str());
    text += FieldChange("Start-Zeit", was.startTime.Str(), is.startTime.Str());
    text += FieldChange("End-Zeit", was.endTime.Str(), is.endTime.Str());
    text += FieldChange("QRG", was.band.Str(), is.band.Str());
    text += FieldChange("Mode", was.mode.Str(), is.mode.Str());
    text += FieldChange("RST geg", was.rstSent.Str(), is.rstSent.Str());
    text += FieldChange("RST erh", was.rstReceived.Str(), is.rstReceived.Str());
    text += FieldChange("QSL an", Mark(was.qslAn.Get()), Mark(is.qslAn.Get()));
    text += FieldChange("QSL ab", Mark(was.qslAb.Get()), Mark(is.qslAb.Get()));
    text += FieldChange("Bemerkung", was.bemerkung.Str(), is.bemerkung.Str());
    text += FieldChange("Eigener Locator", was.ownLocator.Str(), is.ownLocator.Str());
    text += FieldChange("StammSatz", std::to_string(was.masterIndex.Get() + 1) + "/" +
                                         std::to_string(was.masterVariant),
                        std::to_string(is.masterIndex.Get() + 1) + "/" +
                            std::to_string(is.masterVariant));
    return text.empty() ? Cp1252FromUtf8("  (Felder, die dieses Fenster nicht zeigt)\n") : text;
}

std::string DescribeMasterChange(const MasterRecord& was, const MasterRecord& is) {
    std::string text;
    text += FieldChange("Name", was.name.Str(), is.name.Str());
    text += FieldChange("QTH", was.qth.Str(), is.qth.Str());
    text += FieldChange("DOK", was.dok.Str(), is.dok.Str());
    text += FieldChange("Locator", was.locator.Str(), is.locator.Str());
    text += FieldChange("YL", Mark(was.yl.Get()), Mark(is.yl.Get()));
    return text.empty() ? Cp1252FromUtf8("  (Felder, die dieses Fenster nicht zeigt)\n") : text;
}

std::string OverwriteQuestion() {
    return Cp1252FromUtf8(
        "Es wurde nichts gespeichert. Nochmals \u201EOK\u201C speichert die Fassung dieses "
        "Fensters dar\u00FCber, \u201EAbbrechen\u201C beh\u00E4lt die andere.");
}

template <typename Rec>
bool SameRecord(const Rec& a, const Rec& b) {
    return std::memcmp(&a, &b, sizeof(Rec)) == 0;
}

int SelectionAt(const std::vector<std::string>& items, int index) {
    return index < static_cast<int>(items.size()) ? index : -1;
}

}  // namespace

LogEditScreen::LogEditScreen(EditTarget target, const StationSettings& settings, const Clock& clock,
                             Prompts& prompts)
    : target_(std::move(target)), settings_(settings), clock_(clock), prompts_(prompts) {
    const QsoRecord& q = target_.currentQso;
    const MasterRecord& m = target_.currentMaster;
    caption = "Logeintrag von " + q.call.Str() + " (" + m.name.Str() + ") bearbeiten";
    myCall = settings_.myCall;
    // The dialog offers every band, short-wave included, whatever the main window shows, so
    // any QSO of the log can be corrected.
    for (auto band : kVhfBands) {
        qrgItems.emplace_back(band);
    }
    for (auto band : kShortWaveBands) {
        qrgItems.emplace_back(band);
    }
    for (auto mode : kModeTable) {
        modeItems.emplace_back(mode);
    }
    pButton1 = q.portable.Get();
    mButton1 = q.mobile.Get();
    edit10 = q.ownLocator.Str();
    edit1 = q.call.Str();
    edit2 = q.locator.Str();
    edit3 = q.rstSent.Str();
    edit4 = q.rstReceived.Str();
    edit5 = q.startTime.Str();
    edit14 = q.endTime.Str();
    edit6 = q.datum.Str();
    qrgSelected = SelectionAt(qrgItems, q.bandIndex);
    modeSelected = SelectionAt(modeItems, q.modeIndex);
    edit7 = std::to_string(q.qrb.Get());
    edit8 = std::to_string(q.winkel.Get());
    edit11 = m.name.Str();
    edit12 = m.dok.Str();
    edit13 = m.qth.Str();
    qslAn = q.qslAn.Get();
    qslAb = q.qslAb.Get();
    yl = m.yl.Get();
    edit9 = q.bemerkung.Str();
    ShowMasterNumber();
    recordIndex_ = target_.editIndex == 0 ? CountQsos(target_.paths) - 1 : target_.editIndex - 1;
    // The records as the files hold them now, to notice another station's change at "&OK".
    if (recordIndex_ >= 0 && recordIndex_ <= 0xFFFF) {
        ReadQso(target_.paths, static_cast<std::uint16_t>(recordIndex_), openedQso_);
    }
    const std::int32_t masterIndex = q.masterIndex.Get();
    if (masterIndex >= 0 && masterIndex <= 0xFFFF) {
        ReadMaster(target_.paths, static_cast<std::uint16_t>(masterIndex), openedMaster_);
    }
}

void LogEditScreen::ShowMasterNumber() {
    const QsoRecord& q = target_.currentQso;
    label17 = std::to_string(static_cast<std::int64_t>(q.masterIndex.Get()) + 1) + "/" +
              std::to_string(q.masterVariant);
}

void LogEditScreen::ModeboxChange(int position) {
    modeSelected = position;
    if (position == kModeCw || position > kModeFm) {
        for (std::string* report : {&edit3, &edit4}) {
            if (report->size() == 2) {
                *report = "599";
            }
        }
    }
    if (position == kModeSsb || position == kModeFm) {
        for (std::string* report : {&edit4, &edit3}) {
            if (report->size() == 3) {
                *report = "59";
            }
        }
    }
}

char LogEditScreen::Edit2KeyPress(char key) {
    if (key == kEnterKey) {
        UpdateDistance();
    }
    return key;
}

void LogEditScreen::MyCallClick() {
    mButton1 = false;
    pButton1 = false;
    edit10 = settings_.myLocator;
}

void LogEditScreen::UpdateDistance() {
    if (edit2 == edit10) {
        // Built as strings rather than assigned from literals: GCC 12 at -O3 misreads the
        // literal assignment as an overlapping copy (-Wrestrict).
        edit7 = std::string(1, '0');
        edit8 = std::string(1, '0');
        return;
    }
    DistanceBearingTexts texts = DistanceAndBearingText(edit10, edit2, 0);
    edit7 = std::move(texts.distance);
    edit8 = std::move(texts.bearing);
}

bool LogEditScreen::CheckMasterDataChange() {
    const MasterRecord& m = target_.currentMaster;
    if (UpperCaseAscii(edit11) == UpperCaseAscii(m.name.View()) &&
        UpperCaseAscii(edit12) == UpperCaseAscii(m.dok.View()) &&
        UpperCaseAscii(edit13) == UpperCaseAscii(m.qth.View()) && yl == m.yl.Get()) {
        return false;
    }
    switch (prompts_.AskMasterData()) {
        case MasterDecision::New:
            newMaster_ = true;
            changeMaster_ = false;
            break;
        case MasterDecision::Change:
            newMaster_ = false;
            changeMaster_ = true;
            break;
        case MasterDecision::Cancel:
        case MasterDecision::Closed:
            // Walking away from the question writes no master data, like "Abbrechen".
            newMaster_ = false;
            changeMaster_ = false;
            break;
    }
    return newMaster_ || changeMaster_;
}

void LogEditScreen::Button1Click() {
    QsoRecord& current = target_.currentQso;
    const bool writeMaster = CheckMasterDataChange();
    MasterRecord m = target_.currentMaster;
    if (writeMaster) {
        if (newMaster_ && m.variant == 0xFF) {
            throw LimitError(
                "Die Stammdaten haben schon 255 Varianten; eine weitere ist nicht m\xF6glich. "
                "Bitte \x84\xC4ndern\x93 w\xE4hlen.");
        }
        m.name = edit11;
        m.qth = edit13;
        m.dok = edit12;
        m.locator = edit2;
        m.startTime = FormatTime(clock_.GetTime(settings_.utc));
        m.datum = FormatDate(clock_.GetDate(settings_.utc));
        m.yl.Set(yl);
        if (newMaster_) {
            ++m.variant;
        }
    }
    if (!edit2.empty()) {
        UpdateDistance();
    }
    // The fields go into a copy first: a QSO that cannot be written (a mistyped time or an
    // unselected band) leaves the QSO in memory as it is on disk, so the list line shown after
    // "Abbrechen" never claims a change that was not saved.
    QsoRecord q = current;
    q.call = edit1;
    q.locator = edit2;
    q.rstSent = edit3;
    q.rstReceived = edit4;
    q.startTime = edit5;
    q.endTime = edit14;
    q.datum = edit6;
    q.qrb = FieldNumber(edit7);
    q.winkel = FieldNumber(edit8);
    q.mode = SelectedItem(modeItems, modeSelected, "Bitte eine Betriebsart (Mode) ausw\xE4hlen.");
    q.modeIndex = static_cast<std::uint8_t>(modeSelected);
    q.band = SelectedItem(qrgItems, qrgSelected, "Bitte ein Band (QRG) ausw\xE4hlen.");
    q.bandIndex = static_cast<std::uint8_t>(qrgSelected);
    q.qslAn.Set(qslAn);
    q.qslAb.Set(qslAb);
    q.bemerkung = edit9;
    q.ownLocator = edit10;
    q.mobile.Set(mButton1);
    q.portable.Set(pButton1);
    // Keys from the stored (possibly cut) texts; a date shorter than "dd.MM.yyyy" is never
    // read beyond its end.
    q.dateKey = DateKeyOf(q.datum.View());
    try {
        q.timeKey = TimeKeyOf(q.startTime.View());
    } catch (const ConvertError&) {
        // The whole field in the message, not just the character that failed.
        throw ConvertError(edit5);
    }

    // The QSO and its master record are read again under the log's lock: what another
    // station changed since this dialog opened is shown, never overwritten unseen. The
    // operator's second "&OK" then writes this dialog's version over it.
    LogTransaction change(target_.paths);  // Edit in store/log_changes.h
    QsoRecord onDisk;
    const bool found = change.ReadQso(recordIndex_, onDisk);
    if (found && !SameRecord(onDisk, openedQso_)) {
        const QsoRecord before = std::exchange(openedQso_, onDisk);
        throw KestrelError(
            Cp1252FromUtf8("Dieses QSO wurde inzwischen an einem anderen Arbeitsplatz geändert:\n") +
            DescribeQsoChange(before, onDisk) + OverwriteQuestion());
    }
    if (writeMaster && !newMaster_) {
        MasterRecord masterOnDisk;
        if (change.ReadMaster(current.masterIndex.Get(), masterOnDisk) &&
            !SameRecord(masterOnDisk, openedMaster_)) {
            const MasterRecord before = std::exchange(openedMaster_, masterOnDisk);
            throw KestrelError(Cp1252FromUtf8("Die Stammdaten dieses QSOs wurden inzwischen an "
                                              "einem anderen Arbeitsplatz geändert:\n") +
                               DescribeMasterChange(before, masterOnDisk) + OverwriteQuestion());
        }
    }
    if (writeMaster) {
        if (newMaster_) {
            q.masterIndex = change.AppendMaster(m);
            q.masterVariant = m.variant;
        } else {
            change.RewriteMaster(current.masterIndex.Get(), m);
        }
    }
    change.RewriteQso(recordIndex_, q);
    if (found) {
        // What the log keeps beside the QSO (contest numbers, digital mode) is matched by
        // call, date, time and band: a correction of one of them takes it along.
        const QsoExtrasTable extras = QsoExtrasTable::Read(target_.paths);
        const QsoExtras* kept = extras.Find(recordIndex_, onDisk);
        if (kept != nullptr && extras.Find(recordIndex_, q) != kept) {
            AppendQsoExtras(target_.paths, recordIndex_, q, *kept);
        }
    }
    change.Commit();

    if (writeMaster) {
        target_.currentMaster = m;
        openedMaster_ = m;
    }
    current = q;
    openedQso_ = q;
    ShowMasterNumber();
    result_ = Result::Accepted;
}

void LogEditScreen::Button2Click() {
    result_ = Result::Cancelled;
}

}  // namespace kestrel
