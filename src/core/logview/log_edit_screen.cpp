#include "core/logview/log_edit_screen.h"

#include <utility>

#include "core/common/bands.h"
#include "core/common/datetime.h"
#include "core/common/errors.h"
#include "core/common/keys.h"
#include "core/common/text.h"
#include "core/config/integer_text.h"
#include "core/geo/distance.h"
#include "core/store/master_file.h"
#include "core/store/qso_file.h"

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
    if (CheckMasterDataChange()) {
        MasterRecord& m = target_.currentMaster;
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
            current.masterIndex = AppendMaster(target_.paths, m);
            current.masterVariant = m.variant;
            ShowMasterNumber();
        } else {
            RewriteMaster(target_.paths, m, current.masterIndex.Get());
        }
    }
    if (!edit2.empty()) {
        UpdateDistance();
    }
    // The fields go into a copy first: a QSO that cannot be written (a mistyped time or an
    // unselected band) leaves the QSO in memory as it is on disk, so the list line shown after
    // "Abbrechen" never claims a change that was not saved. The new master record number
    // above stays, so a second "&OK" refers to the master data already written.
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
    // QSO number 65536, the last of a full log, is 0 in 16 bits, which also means "the last".
    RewriteQso(target_.paths, q, static_cast<std::uint16_t>(target_.editIndex));
    current = q;
    result_ = Result::Accepted;
}

void LogEditScreen::Button2Click() {
    result_ = Result::Cancelled;
}

}  // namespace kestrel
