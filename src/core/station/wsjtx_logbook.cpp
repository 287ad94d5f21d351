#include "core/station/wsjtx_logbook.h"

#include <cmath>
#include <optional>

#include "core/common/bands.h"
#include "core/common/codepage.h"
#include "core/geo/distance.h"
#include "core/store/journal.h"
#include "core/store/log_limits.h"
#include "core/store/log_transaction.h"
#include "core/store/qso_extras.h"
#include "core/store/qso_file.h"

namespace kestrel {

namespace {

constexpr std::uint8_t kDigiIndex = 4;
static_assert(kModeTable[kDigiIndex] == "Digi");

bool SameKey(const DigitalContact& a, const DigitalContact& b) {
    return a.call == b.call && a.datum == b.datum && a.startTime == b.startTime &&
           a.band == b.band && a.ExactMode() == b.ExactMode();
}

std::string BaseCall(const std::string& call) {
    return call.substr(0, call.find('/'));
}

struct LogFindings {
    bool alreadyLogged = false;
    std::optional<QsoRecord> lastOfCall;  // the call's latest QSO: its master record is used
};

// The exact mode kept beside a digital QSO, or empty for one saved without it (typed by hand).
std::string ExactModeOf(const QsoExtras* extras) {
    if (extras == nullptr) {
        return {};
    }
    const std::string submode = extras->Get("SUBMODE");
    return submode.empty() ? extras->Get("MODE") : submode;
}

// One pass over the log index under the lock: is the contact in the log, and which master
// record does the call use.
LogFindings Examine(const LogPaths& log, const DigitalContact& c) {
    LogFindings found;
    std::optional<QsoExtrasTable> extras;  // read only when a QSO matches all but the mode
    const std::string indexed = c.call.substr(0, decltype(LogIndexRecord::call)::kCapacity);
    const std::int32_t dateKey = DateKeyOf(c.datum);
    const std::int32_t timeKey = TimeKeyOf(c.startTime);
    ScanLogIndex(log, [&](std::span<const LogIndexRecord> entries) {
        for (const LogIndexRecord& entry : entries) {
            if (entry.call.View() != indexed) {
                continue;
            }
            QsoRecord q{};
            ReadQso(log, static_cast<std::uint16_t>(entry.recordNumber.Get()), q);
            if (q.call.View() != c.call) {
                continue;
            }
            found.lastOfCall = q;
            if (entry.dateKey.Get() == dateKey && entry.timeKey.Get() == timeKey &&
                q.band.View() == c.band && q.modeIndex == kDigiIndex) {
                if (!extras) {
                    extras = QsoExtrasTable::Read(log);
                }
                // FT8 and then MSK144 in the same minute are two contacts; a digital QSO
                // without its exact mode is taken as this one.
                const std::string exact = ExactModeOf(extras->Find(entry.recordNumber.Get(), q));
                if (exact.empty() || exact == c.ExactMode()) {
                    found.alreadyLogged = true;
                }
            }
        }
    });
    return found;
}

std::string Summary(const DigitalContact& c) {
    std::string mode = c.adifSubmode.empty() ? c.adifMode : c.adifSubmode;
    return c.call + " " + c.band + " " + mode + " " + c.startTime;
}

}  // namespace

QsoRecord BuildDigitalQso(const DigitalContact& c, const StationSettings& settings,
                          std::int32_t masterIndex, std::uint8_t masterVariant) {
    QsoRecord q{};
    q.call = c.call;
    q.locator = c.locator;
    q.masterIndex = masterIndex;
    q.masterVariant = masterVariant;
    SetQsoDate(q, c.datum);
    SetQsoStartTime(q, c.startTime);
    q.endTime = c.endTime;
    q.band = c.band;
    q.bandIndex = c.bandIndex;
    q.mode = kModeTable[kDigiIndex];
    q.modeIndex = kDigiIndex;
    q.rstSent = c.rstSent;
    q.rstReceived = c.rstReceived;
    if (!c.locator.empty() && c.locator != settings.myLocator) {
        // A four-character square counts from its centre, the middle of its sub-squares.
        const std::string located = c.locator.size() == 4 ? c.locator + "LL" : c.locator;
        const auto own = LocationToPosition(settings.myLocator);
        auto other = LocationToPosition(located);
        if (own && other) {
            if (c.locator.size() == 4) {
                // From the centre of sub-square LL to the corner it shares with MM.
                other->longitude += 1.0 / 24.0;
                other->latitude += 1.0 / 48.0;
            }
            const DistanceBearing d = GreatCircle(*own, *other);
            q.qrb = static_cast<std::uint16_t>(std::lround(d.distanceKm));
            q.winkel = static_cast<std::uint16_t>(std::lround(d.bearingDegrees));
        }
    }
    const bool portable = c.call.ends_with("/P");
    q.portable.Set(portable);
    q.mobile.Set(c.call.ends_with("/M"));
    q.qslAb.Set(settings.autoQsl);
    q.ownLocator = settings.myLocator;
    return q;
}

void DigitalLogbook::Offer(DigitalContact contact) {
    for (const DigitalContact& w : waiting_) {
        if (SameKey(w, contact)) {
            return;
        }
    }
    waiting_.push_back(std::move(contact));
}

void DigitalLogbook::Receive(const wsjtx::Message& message) {
    std::optional<DigitalContact> contact;
    std::string why;
    if (const auto* logged = std::get_if<wsjtx::QsoLogged>(&message)) {
        contact = ContactOfQsoLogged(*logged, why);
    } else if (const auto* adif = std::get_if<wsjtx::LoggedAdif>(&message)) {
        contact = ContactOfLoggedAdif(adif->adif, why);
    } else {
        return;
    }
    if (contact) {
        Offer(std::move(*contact));
    } else {
        note_ = why;
    }
}

std::vector<LoggedDigitalContact> DigitalLogbook::SaveWaiting(const LogPaths& log,
                                                              const StationSettings& settings) {
    return Save(log, settings, false);
}

std::vector<LoggedDigitalContact> DigitalLogbook::SaveWaitingForLock(
    const LogPaths& log, const StationSettings& settings) {
    return Save(log, settings, true);
}

std::string DigitalLogbook::WaitingList() const {
    std::string list;
    for (const DigitalContact& c : waiting_) {
        list += (list.empty() ? "" : ", ") + Summary(c);
    }
    return list;
}

std::vector<LoggedDigitalContact> DigitalLogbook::Save(const LogPaths& log,
                                                       const StationSettings& settings,
                                                       bool waitForLock) {
    std::vector<LoggedDigitalContact> saved;
    while (!waiting_.empty()) {
        const DigitalContact& c = waiting_.front();
        if (c.bandIndex >= kVhfBands.size() && !settings.kwMode) {
            // The band list holds the short-wave bands only in KW mode.
            note_ = Cp1252FromUtf8("WSJT-X: QSO ") + c.call + Cp1252FromUtf8(" auf ") + c.band +
                    Cp1252FromUtf8(" nicht geloggt: Kurzwelle nur im KW-Mode");
            waiting_.pop_front();
            continue;
        }
        // The GUI thread must not wait for another station's save: the contact waits for the
        // next round instead, and the lock is taken for real below.
        const auto busy = [this, &saved] {
            note_ = Cp1252FromUtf8("WSJT-X: Log von anderem Arbeitsplatz gesperrt, ") +
                    std::to_string(waiting_.size()) +
                    Cp1252FromUtf8(waiting_.size() == 1 ? " QSO wartet" : " QSOs warten");
            return saved;
        };
        if (!waitForLock && !LogLock::TryAcquire(log)) {
            return busy();
        }
        RefuseWithoutOwnCall(settings.myCall);
        std::optional<LogTransaction> opened;
        try {
            opened.emplace(log);  // Save from WSJT-X in store/log_changes.h
        } catch (const LogBusyError&) {
            return busy();
        }
        LogTransaction& change = *opened;
        const LogFindings found = Examine(log, c);
        if (found.alreadyLogged) {
            note_ = Cp1252FromUtf8("WSJT-X: ") + Summary(c) + Cp1252FromUtf8(" schon im Log");
            waiting_.pop_front();
            continue;
        }
        LoggedDigitalContact out;
        std::int32_t masterIndex = 0;
        std::uint8_t variant = 1;
        if (found.lastOfCall) {
            masterIndex = found.lastOfCall->masterIndex.Get();
            variant = found.lastOfCall->masterVariant;
            MasterRecord m{};
            if (!c.name.empty() && change.ReadMaster(masterIndex, m) && m.name.View() != c.name) {
                out.note = Cp1252FromUtf8("; Stammdaten unverändert (Name \"") + c.name +
                           Cp1252FromUtf8("\" nicht übernommen)");
            }
        } else {
            MasterRecord m{};
            m.call = BaseCall(c.call);
            m.name = c.name;
            m.locator = c.locator;
            m.variant = variant;
            m.datum = c.datum;
            m.startTime = c.startTime;
            masterIndex = change.AppendMaster(m);
        }
        out.qso = BuildDigitalQso(c, settings, masterIndex, variant);
        out.countBefore = change.QsoCount();
        out.recordNumber = change.AppendQso(out.qso);
        // The exact mode goes beside the log, where the ADIF export finds it again; on disk
        // before the QSO is.
        QsoExtras extras;
        extras.fields["MODE"] = c.adifMode;
        if (!c.adifSubmode.empty()) {
            extras.fields["SUBMODE"] = c.adifSubmode;
        }
        AppendQsoExtras(log, out.recordNumber, out.qso, extras);
        change.Commit();
        out.note = Cp1252FromUtf8("WSJT-X: ") + Summary(c) + Cp1252FromUtf8(" geloggt") + out.note;
        note_ = out.note;
        waiting_.pop_front();
        saved.push_back(std::move(out));
    }
    return saved;
}

}  // namespace kestrel
