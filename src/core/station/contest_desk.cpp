#include "core/station/contest_desk.h"

#include <charconv>
#include <vector>

#include "core/common/codepage.h"
#include "core/common/text.h"
#include "core/geo/locator.h"
#include "core/interchange/log_snapshot.h"
#include "core/refdb/dxcc_lookup.h"
#include "core/station/contest_exchange.h"
#include "core/store/log_transaction.h"
#include "core/store/qso_extras.h"

namespace kestrel {
namespace {

// Ends contest mode when typed as "#-" while a contest runs.
constexpr std::string_view kEndContest = "-";

std::int32_t SerialValue(std::string_view text) {
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value > 0 ? value : 0;
}

}  // namespace

ContestBandState ScanContestBand(std::span<const QsoRecord> qsos, const QsoExtrasTable& table,
                                 const std::string& contest, const std::string& band,
                                 std::string_view ownLocator,
                                 const std::map<std::string, std::optional<std::string>>* countries) {
    ContestBandState state;
    ContestScorer scorer;
    for (std::size_t i = 0; i < qsos.size(); ++i) {
        const QsoRecord& q = qsos[i];
        if (q.band.View() != band) {
            continue;
        }
        const QsoExtras* extras = table.Find(static_cast<std::int32_t>(i), q);
        if (extras == nullptr || extras->Get("CONTEST") != contest) {
            continue;
        }
        state.highestSerial = std::max(state.highestSerial, SerialValue(extras->Get("STX")));
        const std::string call = UpperCaseAscii(TrimAscii(q.call.View()));
        const std::string locator = UpperCaseAscii(TrimAscii(q.locator.View()));
        std::optional<std::string> country;
        if (countries != nullptr) {
            if (const auto it = countries->find(call); it != countries->end()) {
                country = it->second;
            }
        }
        scorer.Add(call, q.ownLocator.Empty() ? ownLocator : q.ownLocator.View(),
                   IsMaidenheadLocator(locator) ? locator : std::string(),
                   extras->Get("SRX_STRING"), country);
    }
    state.totals = scorer.Totals();
    return state;
}

ContestDesk::ContestDesk(std::string baseDir, LogPaths log, std::string ownLocator)
    : baseDir_(std::move(baseDir)), log_(std::move(log)), ownLocator_(std::move(ownLocator)) {}

void ContestDesk::ContestNamed(const std::string& name, const std::string& band) {
    const std::string trimmed(TrimAscii(name));
    if (trimmed == kEndContest) {
        name_.clear();
        view_ = {};
        return;
    }
    if (trimmed.empty()) {
        return;
    }
    name_ = trimmed;
    band_ = band;
    Recount();
}

std::optional<std::string> ContestDesk::TakeEntry(const std::string& word) {
    if (!Active() || word.empty() || word.front() != kExchangeMark) {
        return std::nullopt;
    }
    const auto exchange = ParseReceivedExchange(word);
    if (!exchange) {
        return Cp1252FromUtf8("Empfangen wird als *Nummer (höchstens " +
                              std::to_string(kMaxSerialDigits) +
                              " Ziffern) und Austausch eingegeben, z. B. *014 B12");
    }
    if (!exchange->serial.empty()) {
        receivedSerial_ = exchange->serial;
    }
    if (!exchange->text.empty()) {
        receivedText_ = exchange->text;
    }
    ShowSerial();
    return std::string();
}

void ContestDesk::ContactStarted() {
    receivedSerial_.clear();
    receivedText_.clear();
    if (Active()) {
        // Another station on the same log may have sent numbers meanwhile.
        Recount();
    }
}

void ContestDesk::BandChanged(const std::string& band) {
    band_ = band;
    if (Active()) {
        Recount();
    }
}

void ContestDesk::QsoAppended(LogTransaction& change, std::int32_t index, const QsoRecord& qso) {
    if (!Active()) {
        return;
    }
    // Under the lock: what every station saved before this one is in the files now.
    const ContestBandState now =
        ScanContestBand(ReadAllQsos(change.Paths()), QsoExtrasTable::Read(change.Paths()), name_,
                        std::string(qso.band.View()), ownLocator_, nullptr);
    QsoExtras extras;
    extras.fields["CONTEST"] = name_;
    extras.fields["STX"] = std::to_string(now.highestSerial + 1);
    if (!receivedSerial_.empty()) {
        extras.fields["SRX"] = receivedSerial_;
    }
    if (!receivedText_.empty()) {
        extras.fields["SRX_STRING"] = receivedText_;
    }
    AppendQsoExtras(change.Paths(), index, qso, extras);  // Sidecar append, log_changes.h
}

void ContestDesk::QsoSaved(const QsoRecord& qso) {
    receivedSerial_.clear();
    receivedText_.clear();
    if (Active()) {
        band_ = qso.band.Str();
        Recount();
    }
}

void ContestDesk::LogSwitched(const LogPaths& log) {
    log_ = log;
    countries_.clear();
    if (Active()) {
        Recount();
    }
}

void ContestDesk::Recount() {
    const std::vector<QsoRecord> qsos = ReadAllQsos(log_);
    // The countries of calls not met before, from one read of the database.
    std::vector<std::string> unknown;
    for (const QsoRecord& q : qsos) {
        std::string call = UpperCaseAscii(TrimAscii(q.call.View()));
        if (q.band.View() == band_ && !countries_.contains(call)) {
            countries_.emplace(call, std::nullopt);
            unknown.push_back(std::move(call));
        }
    }
    if (!unknown.empty()) {
        const auto found = LookupDxccCountries(DxccDatabasePath(baseDir_), unknown);
        for (std::size_t i = 0; i < unknown.size() && i < found.size(); ++i) {
            countries_[unknown[i]] = found[i];
        }
    }
    state_ = ScanContestBand(qsos, QsoExtrasTable::Read(log_), name_, band_, ownLocator_,
                             &countries_);
    const ContestTotals& t = state_.totals;
    std::string score = band_ + ": " + std::to_string(t.qsos) + " QSOs, " +
                        std::to_string(t.points) + " Punkte, Mittelfelder " +
                        std::to_string(t.squares) + ", DXCC " + std::to_string(t.countries);
    if (t.odxKm >= 0) {
        score += ", ODX " + t.odxCall + " " + std::to_string(t.odxKm) + " km";
    }
    view_.scoreText = std::move(score);
    ShowSerial();
}

void ContestDesk::ShowSerial() {
    std::string text = "Contest " + name_ + " - Nr. gesendet: " +
                       SerialText(std::to_string(state_.highestSerial + 1));
    if (!receivedSerial_.empty() || !receivedText_.empty()) {
        text += "  erhalten: " +
                (receivedSerial_.empty() ? std::string("---") : SerialText(receivedSerial_));
        if (!receivedText_.empty()) {
            text += " " + receivedText_;
        }
    }
    view_.serialText = std::move(text);
}

}  // namespace kestrel
