#include "core/interchange/edi_export.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <set>

#include "core/common/codepage.h"
#include "core/common/text.h"
#include "core/config/station_settings.h"
#include "core/geo/distance.h"
#include "core/geo/locator.h"
#include "core/interchange/adif_fields.h"
#include "core/interchange/contest_score.h"
#include "core/interchange/interchange_error.h"
#include "core/interchange/log_snapshot.h"
#include "core/refdb/dxcc_lookup.h"
#include "core/store/qso_extras.h"

namespace kestrel {
namespace {

constexpr std::string_view kCrLf = "\r\n";

std::int64_t DateTimeKey(const CivilDate& d, int hour, int minute) {
    return ((static_cast<std::int64_t>(d.year) * 100 + d.month) * 100 + d.day) * 10000 +
           hour * 100 + minute;
}

// EDI lines are "Key=value" and QSO fields are separated by ";": a value from the settings
// must not break either.
std::string Clean(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c == '\r' || c == '\n' || c == ';') {
            c = ' ';
        }
    }
    return out;
}

char ModeCode(std::string_view mode) {
    if (mode == "SSB")
        return '1';
    if (mode == "CW")
        return '2';
    if (mode == "FM")
        return '6';
    if (mode == "RTTY")
        return '7';
    if (mode == "SSTV")
        return '8';
    if (mode == "ATV")
        return '9';
    return '0';
}

// The first run of digits in the info text: the serial the other station gave.
std::string ReceivedSerial(std::string_view info) {
    const std::size_t start = info.find_first_of("0123456789");
    if (start == std::string_view::npos) {
        return {};
    }
    std::size_t end = start;
    while (end < info.size() && info[end] >= '0' && info[end] <= '9') {
        ++end;
    }
    std::string digits(info.substr(start, std::min<std::size_t>(end - start, 4)));
    while (digits.size() < 3) {
        digits.insert(digits.begin(), '0');
    }
    return digits;
}

std::string ContestNameOf(std::string_view remark) {
    constexpr std::string_view kPrefix = "Contest: ";
    return remark.starts_with(kPrefix) ? std::string(TrimAscii(remark.substr(kPrefix.size())))
                                       : std::string();
}

std::string Problem(std::size_t number, const std::string& utf8) {
    return Cp1252FromUtf8("QSO " + std::to_string(number) + ": " + utf8);
}

// IARU Region 1 (Noordwijkerhout 1987): degrees of arc to kilometres by 111.2, so that
// every entrant's and every robot's score comes out the same.
constexpr double kContestKmPerDegree = 111.2;

// The IARU Region 1 contest rules ask for the contest and the station (call, locator,
// section, band), the responsible operator's name, call and address, and the equipment
// (transmitter, power, receiver, antenna and its height); a multi-operator entry also names
// its operators.
std::vector<std::string_view> RequiredKeys(const EdiHeader& values) {
    std::vector<std::string_view> keys = {"TName", "TDate", "PCall", "PWWLo", "PSect", "PBand",
                                          "RName", "RCall", "RAdr1", "RCity", "RCoun", "STXEq",
                                          "SPowe", "SRXEq", "SAnte", "SAntH"};
    const auto section = values.find("PSect");
    if (section != values.end()) {
        const std::string upper = UpperCaseAscii(section->second);
        if (upper.starts_with("M") || upper.find("MULTI") != std::string::npos) {
            keys.push_back("MOpe1");
        }
    }
    return keys;
}

}  // namespace

std::optional<double> ContestDistanceKm(std::string_view ownLocator, std::string_view otherLocator) {
    const auto own = MaidenheadToPosition(ownLocator);
    const auto other = MaidenheadToPosition(otherLocator);
    if (!own || !other) {
        return std::nullopt;
    }
    constexpr double kRad = std::numbers::pi / 180.0;
    const double cosArc =
        std::sin(own->latitude * kRad) * std::sin(other->latitude * kRad) +
        std::cos(own->latitude * kRad) * std::cos(other->latitude * kRad) *
            std::cos((other->longitude - own->longitude) * kRad);
    return std::acos(std::clamp(cosArc, -1.0, 1.0)) / kRad * kContestKmPerDegree;
}

std::optional<std::int64_t> ParseEdiDateTime(std::string_view text, bool endOfDay) {
    const std::string_view t = TrimAscii(text);
    const auto date = ParseDatum(t.substr(0, 10));
    if (!date) {
        return std::nullopt;
    }
    if (t.size() == 10) {
        return endOfDay ? DateTimeKey(*date, 23, 59) : DateTimeKey(*date, 0, 0);
    }
    const std::string_view time = TrimAscii(t.substr(10));
    if (t[10] != ' ' || !IsWellFormedTime(time)) {
        return std::nullopt;
    }
    return DateTimeKey(*date, (time[0] - '0') * 10 + (time[1] - '0'),
                       (time[3] - '0') * 10 + (time[4] - '0'));
}

std::optional<std::pair<std::int64_t, std::int64_t>> EdiPeriodOfTDate(std::string_view tdate) {
    const std::string_view t = TrimAscii(tdate);
    const auto day = [](std::string_view d) -> std::optional<std::int64_t> {
        if (d.size() != 8 || d.find_first_not_of("0123456789") != std::string_view::npos) {
            return std::nullopt;
        }
        const std::string datum = std::string(d.substr(6, 2)) + "." + std::string(d.substr(4, 2)) +
                                  "." + std::string(d.substr(0, 4));
        return ParseEdiDateTime(datum, false);
    };
    if (t.size() != 17 || t[8] != ';') {
        return std::nullopt;
    }
    const auto first = day(t.substr(0, 8));
    const auto last = day(t.substr(9, 8));
    if (!first || !last || *last < *first) {
        return std::nullopt;
    }
    return std::pair{*first, *last + 2359};
}

std::optional<std::string_view> EdiBandName(std::string_view kestrelBand) {
    static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
        {"6m", "50 MHz"},    {"2m", "145 MHz"},   {"70cm", "435 MHz"},
        {"23cm", "1,3 GHz"}, {"13cm", "2,3 GHz"}, {"9cm", "3,4 GHz"},
        {"6cm", "5,7 GHz"},  {"3cm", "10 GHz"},   {"1.5cm", "24 GHz"}};
    for (const auto& [kestrel, edi] : kNames) {
        if (kestrel == kestrelBand) {
            return edi;
        }
    }
    return std::nullopt;
}

EdiExport BuildEdiExport(std::span<const QsoRecord> qsos, std::span<const MasterRecord> masters,
                         const StationSettings& station, const EdiOptions& options,
                         const DxccResolver& dxcc) {
    return BuildEdiExportResolvingAll(
        qsos, masters, station, options, [&dxcc](std::span<const std::string> calls) {
            std::vector<std::optional<std::string>> countries;
            countries.reserve(calls.size());
            for (const std::string& call : calls) {
                countries.push_back(dxcc ? dxcc(call) : std::nullopt);
            }
            return countries;
        });
}

ContestPeriod ContestPeriodOf(const EdiOptions& options) {
    ContestPeriod period{options.from, options.to};
    if (!period.from && !period.to) {
        const auto tdate = options.header.find("TDate");
        if (tdate != options.header.end()) {
            if (const auto days = EdiPeriodOfTDate(tdate->second)) {
                period.from = days->first;
                period.to = days->second;
            }
        }
    }
    return period;
}

namespace {

void RefuseUnknownOrComputedKeys(const EdiHeader& header) {
    for (const auto& [key, value] : header) {
        if (!CanonicalEdiKey(key)) {
            throw InterchangeError(Cp1252FromUtf8("Unbekannter EDI-Schlüssel '") + key +
                                   Cp1252FromUtf8("'; erlaubt sind die Kopfzeilen von TName bis SAntH."));
        }
        if (IsComputedEdiKey(key)) {
            throw InterchangeError(Cp1252FromUtf8("Der EDI-Schlüssel '") + key +
                                   Cp1252FromUtf8("' wird aus den QSOs berechnet und lässt sich nicht setzen."));
        }
    }
}

struct Selected {
    std::size_t number;  // 1-based, in the log
    const QsoRecord* qso;
};

// The QSOs on the band, those in the period apart from those outside it.
struct Selection {
    std::vector<Selected> inside;
    std::vector<Selected> outside;
};

// A QSO whose date or time cannot be read is left out with a problem line.
Selection SelectQsos(std::span<const QsoRecord> qsos, std::string_view band,
                     const ContestPeriod& period, std::vector<std::string>& problems) {
    Selection selection;
    for (std::size_t i = 0; i < qsos.size(); ++i) {
        const QsoRecord& q = qsos[i];
        if (q.band.View() != band) {
            continue;
        }
        const auto date = ParseDatum(q.datum.View());
        if (!date || !IsWellFormedTime(q.startTime.View())) {
            problems.push_back(Problem(
                i + 1, "Datum '" + Cp1252ToUtf8(q.datum.View()) + "' oder Zeit '" +
                           Cp1252ToUtf8(q.startTime.View()) + "' ist ungültig; nicht exportiert."));
            continue;
        }
        const std::string_view t = q.startTime.View();
        const std::int64_t key =
            DateTimeKey(*date, (t[0] - '0') * 10 + (t[1] - '0'), (t[3] - '0') * 10 + (t[4] - '0'));
        if ((period.from && key < *period.from) || (period.to && key > *period.to)) {
            selection.outside.push_back({i + 1, &q});
            continue;
        }
        selection.inside.push_back({i + 1, &q});
    }
    return selection;
}

using CountryOfCall = std::map<std::string, std::optional<std::string>>;

// The country of each call, all looked up at once, in the order of the calls' first QSOs
// (the only ones that count a country).
CountryOfCall ResolveCountries(std::span<const Selected> selected, const DxccBatchResolver& dxcc) {
    CountryOfCall countries;
    if (!dxcc) {
        return countries;
    }
    std::vector<std::string> distinct;
    for (const Selected& s : selected) {
        std::string call = Clean(UpperCaseAscii(s.qso->call.View()));
        if (countries.try_emplace(call).second) {
            distinct.push_back(std::move(call));
        }
    }
    std::vector<std::optional<std::string>> found = dxcc(distinct);
    for (std::size_t c = 0; c < distinct.size() && c < found.size(); ++c) {
        countries[distinct[c]] = std::move(found[c]);
    }
    return countries;
}

const QsoContestData* KeptData(const EdiOptions& options, std::size_t number) {
    return number - 1 < options.contestData.size() ? &options.contestData[number - 1] : nullptr;
}

// The exchange column: the kept exchange, else the DOK of the QSO's master record; six
// characters at most.
std::string ExchangeOf(const QsoRecord& q, const QsoContestData* kept,
                       std::span<const MasterRecord> masters) {
    std::string exchange;
    if (kept != nullptr && !kept->exchange.empty()) {
        exchange = Clean(UpperCaseAscii(kept->exchange));
    } else {
        const std::int32_t m = q.masterIndex.Get();
        if (m >= 0 && static_cast<std::size_t>(m) < masters.size()) {
            exchange = Clean(UpperCaseAscii(masters[static_cast<std::size_t>(m)].dok.View()));
        }
    }
    return exchange.substr(0, 6);
}

// The number sent: the kept one, else the QSO's place among those exported (position from 0).
std::string SentSerial(const QsoContestData* kept, std::size_t position) {
    if (kept != nullptr && !kept->sent.empty()) {
        return SerialText(kept->sent);
    }
    char serial[8];
    std::snprintf(serial, sizeof serial, "%03zu", (position + 1) % 10000);
    return serial;
}

// One QSO's fields as its line and its findings show them.
struct EdiQso {
    std::size_t number;
    std::string call;
    std::string_view locator;  // as the log holds it, trimmed
    std::string wwl;           // the locator when it is a Maidenhead locator, else empty
    std::string exchange;
    std::string sent;
    std::string received;
};

using QsoFindings = std::vector<std::pair<std::size_t, std::string>>;

void AddQsoFindings(const EdiQso& e, std::map<std::string, std::size_t>& firstOfCall,
                    QsoFindings& findings) {
    const std::string who =
        "QSO " + std::to_string(e.number) + " (" + Cp1252ToUtf8(e.call) + "): ";
    if (e.locator.empty()) {
        findings.emplace_back(e.number, Cp1252FromUtf8(who + "kein Locator"));
    } else if (e.wwl.empty()) {
        findings.emplace_back(e.number, Cp1252FromUtf8(
            who + "Locator '" + Cp1252ToUtf8(e.locator) +
            (e.locator.size() == 4 ? "' nur vierstellig" : "' ist kein sechsstelliger Locator")));
    }
    if (e.received.empty()) {
        findings.emplace_back(e.number, Cp1252FromUtf8(who + "empfangene Nummer fehlt"));
    }
    const auto [firstIt, isFirst] = firstOfCall.try_emplace(e.call, e.number);
    if (!isFirst) {
        findings.emplace_back(e.number, Cp1252FromUtf8(who + "doppelt (wie QSO " +
                                                       std::to_string(firstIt->second) +
                                                       "), zählt 0 Punkte"));
    }
}

void AppendQsoLine(std::string& lines, const QsoRecord& q, const EdiQso& e,
                   const ContestQsoScore& score) {
    const std::string_view datum = q.datum.View();
    const std::string_view time = q.startTime.View();
    lines.append(datum.substr(8, 2)).append(datum.substr(3, 2)).append(datum.substr(0, 2));
    lines.append(";").append(time.substr(0, 2)).append(time.substr(3, 2));
    lines.append(";").append(e.call);
    lines.append(";").push_back(ModeCode(q.mode.View()));
    lines.append(";").append(Clean(q.rstSent.View()));
    lines.append(";").append(e.sent);
    lines.append(";").append(Clean(q.rstReceived.View()));
    lines.append(";").append(e.received);
    lines.append(";").append(e.exchange);
    lines.append(";").append(e.wwl);
    lines.append(";").append(std::to_string(score.points));
    lines.append(";").append(score.newExchange ? "N" : "");
    lines.append(";").append(score.newSquare ? "N" : "");
    lines.append(";").append(score.newCountry ? "N" : "");
    lines.append(";").append(score.duplicate ? "D" : "");
    lines.append(kCrLf);
}

// The QSO lines of the file, scored, with the findings per QSO.
struct QsoLines {
    std::string text;
    QsoFindings findings;
    ContestTotals totals;
};

QsoLines BuildQsoLines(std::span<const Selected> selected, std::span<const MasterRecord> masters,
                       const EdiOptions& options, const std::string& ownLocator,
                       const CountryOfCall& countries, std::vector<std::string>& problems) {
    QsoLines result;
    ContestScorer scorer;
    std::map<std::string, std::size_t> firstOfCall;
    for (std::size_t k = 0; k < selected.size(); ++k) {
        const QsoRecord& q = *selected[k].qso;
        const QsoContestData* kept = KeptData(options, selected[k].number);
        EdiQso e;
        e.number = selected[k].number;
        e.call = Clean(UpperCaseAscii(q.call.View()));
        e.locator = TrimAscii(q.locator.View());
        e.wwl = IsMaidenheadLocator(e.locator) ? UpperCaseAscii(e.locator) : std::string();
        e.exchange = ExchangeOf(q, kept, masters);
        const std::string qsoOwn = q.ownLocator.Empty() ? ownLocator : q.ownLocator.Str();
        const auto country = countries.find(e.call);
        // Points need both six-character locators: the robots count nothing else, so a
        // distance the log stored for coordinates or a QRA locator is not claimed.
        const ContestQsoScore score =
            scorer.Add(e.call, qsoOwn, e.wwl, e.exchange,
                       country != countries.end() ? country->second : std::nullopt);
        if (score.km < 0) {
            problems.push_back(
                Problem(e.number, "kein gültiger Maidenhead-Locator; das QSO zählt 0 Punkte."));
        }
        e.received = kept != nullptr && !kept->received.empty()
                         ? SerialText(kept->received)
                         : ReceivedSerial(q.infoText.View());
        e.sent = SentSerial(kept, k);
        AddQsoFindings(e, firstOfCall, result.findings);
        AppendQsoLine(result.text, q, e, score);
    }
    result.totals = scorer.Totals();
    return result;
}

// TDate as the QSOs give it: "first day;last day", yyyymmdd each.
std::string TDateOf(std::span<const Selected> selected) {
    const auto yyyymmdd = [](std::string_view datum) {
        return std::string(datum.substr(6, 4)) + std::string(datum.substr(3, 2)) +
               std::string(datum.substr(0, 2));
    };
    std::string first8 = yyyymmdd(selected.front().qso->datum.View());
    std::string last8 = yyyymmdd(selected.back().qso->datum.View());
    for (const Selected& s : selected) {
        const std::string d = yyyymmdd(s.qso->datum.View());
        first8 = std::min(first8, d);
        last8 = std::max(last8, d);
    }
    return first8 + ";" + last8;
}

// Defaults from the log and the station settings, then the caller's values over them.
EdiHeader HeaderValues(const std::string& contest, const std::string& tdate,
                       const std::string& ownLocator, std::string_view bandName,
                       const StationSettings& station, const EdiHeader& given) {
    EdiHeader values = {
        {"TName", contest},
        {"TDate", tdate},
        {"PCall", UpperCaseAscii(station.myCall)},
        {"PWWLo", UpperCaseAscii(ownLocator)},
        {"PExch", station.myDok},
        {"PBand", std::string(bandName)},
        {"RName", station.name},
        {"RCall", UpperCaseAscii(station.myCall)},
        {"RAdr1", station.strasse},
        {"RCity", station.ort},
        {"RCoun", station.land},
    };
    for (const auto& [key, value] : given) {
        if (!value.empty()) {
            values[std::string(*CanonicalEdiKey(key))] = value;
        }
    }
    return values;
}

// The header keys the rules ask for that stayed empty, and a PBand that is not the band's.
void CheckHeader(EdiHeader& values, std::string_view band, std::string_view bandName,
                 EdiExport& result) {
    for (const std::string_view key : RequiredKeys(values)) {
        const auto it = values.find(key);
        if (it == values.end() || TrimAscii(it->second).empty()) {
            result.missingRequired.push_back(key);
        }
    }
    if (values["PBand"] != bandName) {
        result.findings.push_back(Cp1252FromUtf8("PBand '") + values["PBand"] +
                                  Cp1252FromUtf8("' passt nicht zum Band " + std::string(band) +
                                                 " (" + std::string(bandName) + ")"));
    }
    for (const std::string_view key : result.missingRequired) {
        result.findings.push_back(Cp1252FromUtf8("Kopfzeile " + std::string(key) + " (" +
                                                 std::string(EdiKeyDescription(key)) + ") fehlt"));
    }
}

// A QSO of this contest (by its kept contest name or its remark) that the period leaves out:
// the robots would not count it either, so the operator is told before sending.
void AddOutsideFindings(std::span<const Selected> outside, const EdiOptions& options,
                        const std::string& contest, QsoFindings& findings) {
    for (const Selected& s : outside) {
        const QsoContestData* kept = KeptData(options, s.number);
        const std::string name = kept != nullptr && !kept->contest.empty()
                                     ? kept->contest
                                     : ContestNameOf(s.qso->bemerkung.View());
        if (!contest.empty() && name == contest) {
            findings.emplace_back(s.number, Cp1252FromUtf8(
                "QSO " + std::to_string(s.number) + " (" +
                Cp1252ToUtf8(UpperCaseAscii(s.qso->call.View())) +
                "): außerhalb des Contest-Zeitraums (" + Cp1252ToUtf8(s.qso->datum.View()) + " " +
                Cp1252ToUtf8(s.qso->startTime.View()) + ")"));
        }
    }
}

// The whole file: header, claimed score, remarks and the QSO lines, in 7-bit ASCII.
std::string EdiFileText(const EdiHeader& values, const QsoLines& qsos, std::size_t qsoCount) {
    const ContestTotals& totals = qsos.totals;
    std::string out;
    const auto line = [&out](std::string_view key, std::string_view value) {
        out.append(key).append("=").append(value).append(kCrLf);
    };
    out.append("[REG1TEST;1]").append(kCrLf);
    for (const std::string_view key : kEdiHeaderKeys) {
        if (IsComputedEdiKey(key)) {
            continue;
        }
        const auto it = values.find(key);
        // TDate and SAntH carry a ";" of their own; the other values must not.
        const std::string value = it == values.end() ? std::string() : it->second;
        if (key == "TDate" || key == "SAntH") {
            std::string cleaned = value;
            std::replace(cleaned.begin(), cleaned.end(), '\r', ' ');
            std::replace(cleaned.begin(), cleaned.end(), '\n', ' ');
            line(key, cleaned);
        } else {
            line(key, Clean(value));
        }
    }
    std::string odx;
    if (totals.odxKm >= 0) {
        odx = totals.odxCall + ";" + totals.odxLocator + ";" + std::to_string(totals.odxKm);
    }
    line("CQSOs", std::to_string(totals.qsos) + ";1");
    line("CQSOP", std::to_string(totals.points));
    line("CWWLs", std::to_string(totals.squares) + ";0;1");
    line("CWWLB", "0");
    line("CExcs", std::to_string(totals.exchanges) + ";0;1");
    line("CExcB", "0");
    line("CDXCs", std::to_string(totals.countries) + ";0;1");
    line("CDXCB", "0");
    line("CToSc", std::to_string(totals.points));
    line("CODXC", odx);
    out.append("[Remarks]").append(kCrLf);
    out.append("[QSORecords;").append(std::to_string(qsoCount)).append("]").append(kCrLf);
    out.append(qsos.text);
    // The robots read 7-bit ASCII only.
    return Ascii7(out);
}

}  // namespace

EdiExport BuildEdiExportResolvingAll(std::span<const QsoRecord> qsos,
                                     std::span<const MasterRecord> masters,
                                     const StationSettings& station, const EdiOptions& options,
                                     const DxccBatchResolver& dxcc) {
    EdiExport result;
    RefuseUnknownOrComputedKeys(options.header);
    const auto band = KestrelBandByName(options.band);
    const auto bandName = band ? EdiBandName(band->name) : std::nullopt;
    if (!bandName) {
        throw InterchangeError(Cp1252FromUtf8(
            "Für das Band '" + Cp1252ToUtf8(options.band) +
            "' gibt es keinen UKW-Contest; EDI gibt es für 6m, 2m, 70cm, 23cm, 13cm, 9cm, 6cm, "
            "3cm und 1.5cm."));
    }
    const ContestPeriod period = ContestPeriodOf(options);
    const Selection selection = SelectQsos(qsos, band->name, period, result.problems);
    const std::vector<Selected>& selected = selection.inside;
    if (selected.empty()) {
        throw InterchangeError(
            Cp1252FromUtf8("Keine QSOs auf " + std::string(band->name) +
                           " im gewählten Zeitraum; es wurde nichts exportiert."));
    }

    std::string ownLocator = selected.front().qso->ownLocator.Str();
    if (ownLocator.empty()) {
        ownLocator = station.myLocator;
    }
    std::string contest = options.contestName;
    if (contest.empty()) {
        contest = ContestNameOf(selected.front().qso->bemerkung.View());
    }
    if (!period.from || !period.to) {
        result.findings.push_back(Cp1252FromUtf8(
            "Kein Contest-Zeitraum: Beginn und Ende angeben (oder TDate=JJJJMMTT;JJJJMMTT)"));
    }
    QsoLines lines = BuildQsoLines(selected, masters, options, ownLocator,
                                   ResolveCountries(selected, dxcc), result.problems);
    result.duplicates = lines.totals.duplicates;
    if (!IsMaidenheadLocator(ownLocator)) {
        result.problems.push_back(Cp1252FromUtf8("Der eigene Locator '" + Cp1252ToUtf8(ownLocator) +
                                                 "' ist kein Maidenhead-Locator (PWWLo)."));
    }

    EdiHeader values =
        HeaderValues(contest, TDateOf(selected), ownLocator, *bandName, station, options.header);
    CheckHeader(values, band->name, *bandName, result);
    AddOutsideFindings(selection.outside, options, contest, lines.findings);
    std::stable_sort(lines.findings.begin(), lines.findings.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [number, text] : lines.findings) {
        result.findings.push_back(std::move(text));
    }

    result.content = EdiFileText(values, lines, selected.size());
    result.qsoCount = selected.size();
    result.points = lines.totals.points;
    return result;
}

std::vector<QsoContestData> ReadQsoContestData(const LogPaths& log,
                                               std::span<const QsoRecord> qsos) {
    const QsoExtrasTable table = QsoExtrasTable::Read(log);
    std::vector<QsoContestData> data(qsos.size());
    for (std::size_t i = 0; i < qsos.size(); ++i) {
        if (const QsoExtras* e = table.Find(static_cast<std::int32_t>(i), qsos[i])) {
            data[i] = {e->Get("CONTEST"), e->Get("STX"), e->Get("SRX"), e->Get("SRX_STRING")};
        }
    }
    return data;
}

std::string Ascii7(std::string_view cp1252) {
    std::string out;
    out.reserve(cp1252.size());
    for (const char c : cp1252) {
        switch (static_cast<unsigned char>(c)) {
            case 0xE4: out += "ae"; break;
            case 0xF6: out += "oe"; break;
            case 0xFC: out += "ue"; break;
            case 0xC4: out += "Ae"; break;
            case 0xD6: out += "Oe"; break;
            case 0xDC: out += "Ue"; break;
            case 0xDF: out += "ss"; break;
            default: {
                const auto u = static_cast<unsigned char>(c);
                out += (u >= 0x20 && u < 0x7F) || c == '\r' || c == '\n' ? c : '?';
            }
        }
    }
    return out;
}

EdiExport ExportEdi(const LogPaths& log, const StationSettings& station, const EdiOptions& options,
                    const std::string& baseDir) {
    const std::vector<QsoRecord> qsos = ReadAllQsos(log);
    EdiOptions withData = options;
    if (withData.contestData.empty()) {
        withData.contestData = ReadQsoContestData(log, qsos);
    }
    const std::vector<MasterRecord> masters = ReadAllMasters(log);
    // A contest log has hundreds of calls and the database thousands of lines: it is read
    // once for all calls of the export.
    const std::string dxccPath = DxccDatabasePath(baseDir);
    return BuildEdiExportResolvingAll(qsos, masters, station, withData,
                                      [&dxccPath](std::span<const std::string> calls) {
                                          return LookupDxccCountries(dxccPath, calls);
                                      });
}

}  // namespace kestrel
