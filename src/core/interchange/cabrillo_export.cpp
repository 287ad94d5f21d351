#include "core/interchange/cabrillo_export.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "core/common/bands.h"
#include "core/common/codepage.h"
#include "core/common/datetime.h"
#include "core/common/text.h"
#include "core/geo/locator.h"
#include "core/interchange/adif_fields.h"
#include "core/interchange/contest_score.h"
#include "core/interchange/interchange_error.h"
#include "core/interchange/log_snapshot.h"

namespace kestrel {
namespace {

constexpr std::string_view kCrLf = "\r\n";

std::string_view ModeOf(std::string_view mode) {
    if (mode == "SSB")
        return "PH";
    if (mode == "CW")
        return "CW";
    if (mode == "FM")
        return "FM";
    if (mode == "RTTY")
        return "RY";
    return "DG";
}

std::string HeaderValue(const EdiHeader& header, std::string_view key, std::string fallback) {
    const auto it = header.find(key);
    return it != header.end() && !TrimAscii(it->second).empty() ? it->second : fallback;
}

// A field of a QSO line holds no blank: the robots split the line at blanks.
std::string Word(std::string_view text, std::string_view empty) {
    std::string out(TrimAscii(text));
    std::replace(out.begin(), out.end(), ' ', '-');
    return out.empty() ? std::string(empty) : out;
}

std::int64_t KeyOf(const CivilDate& d, std::string_view time) {
    return ((static_cast<std::int64_t>(d.year) * 100 + d.month) * 100 + d.day) * 10000 +
           ((time[0] - '0') * 10 + (time[1] - '0')) * 100 + (time[3] - '0') * 10 + (time[4] - '0');
}

}  // namespace

std::optional<std::string_view> CabrilloBandName(std::string_view kestrelBand) {
    static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
        {"6m", "50"},     {"2m", "144"},    {"70cm", "432"}, {"23cm", "1.2G"}, {"13cm", "2.3G"},
        {"9cm", "3.4G"},  {"6cm", "5.7G"},  {"3cm", "10G"},  {"1.5cm", "24G"}};
    for (const auto& [kestrel, cabrillo] : kNames) {
        if (kestrel == kestrelBand) {
            return cabrillo;
        }
    }
    return std::nullopt;
}

namespace {

// The band the export keeps to, as Cabrillo names it; nullopt for all bands.
std::optional<std::string_view> OnlyBandOf(const EdiOptions& options) {
    if (options.band.empty()) {
        return std::nullopt;
    }
    const auto band = KestrelBandByName(options.band);
    const auto onlyBand = band ? CabrilloBandName(band->name) : std::nullopt;
    if (!onlyBand) {
        throw InterchangeError(Cp1252FromUtf8(
            "Für das Band '" + Cp1252ToUtf8(options.band) +
            "' gibt es keine Cabrillo-Bandangabe; möglich sind 6m bis 1.5cm."));
    }
    return onlyBand;
}

// The QSO lines, with what the header counts of them.
struct CabrilloQsos {
    std::string lines;
    std::set<std::string_view> bands;
    std::set<std::string_view> modes;
    std::size_t count = 0;
    std::int64_t points = 0;
};

std::string QsoLine(const QsoRecord& q, std::string_view band, const std::string& call,
                    const std::string& sent, const std::string& qsoOwn, const std::string& other,
                    const std::string& received, const std::string& locator) {
    const std::string_view datum = q.datum.View();
    char line[200];
    std::snprintf(line, sizeof line, "QSO: %5s %-2s %s-%s-%s %s%s %-13s %-3s %-4s %-6s %-13s %-3s %-4s %s",
                  std::string(band).c_str(), std::string(ModeOf(q.mode.View())).c_str(),
                  std::string(datum.substr(6, 4)).c_str(),
                  std::string(datum.substr(3, 2)).c_str(),
                  std::string(datum.substr(0, 2)).c_str(),
                  std::string(q.startTime.View().substr(0, 2)).c_str(),
                  std::string(q.startTime.View().substr(3, 2)).c_str(), call.c_str(),
                  Word(q.rstSent.View(), "-").c_str(), sent.c_str(),
                  Word(qsoOwn, "-").c_str(), other.c_str(),
                  Word(q.rstReceived.View(), "-").c_str(), received.c_str(),
                  Word(locator, "-").c_str());
    return std::string(line).append(kCrLf);
}

// Every QSO on the export's bands within the period, scored per band as the robots count it:
// each band is a contest of its own.
CabrilloQsos BuildQsoLines(std::span<const QsoRecord> qsos, const EdiOptions& options,
                           const ContestPeriod& period, std::optional<std::string_view> onlyBand,
                           const std::string& own, const std::string& call) {
    std::map<std::string, ContestScorer, std::less<>> scorers;
    std::map<std::string, std::size_t> serials;
    CabrilloQsos result;
    for (std::size_t i = 0; i < qsos.size(); ++i) {
        const QsoRecord& q = qsos[i];
        const auto band = CabrilloBandName(q.band.View());
        if (!band || (onlyBand && *band != *onlyBand)) {
            continue;
        }
        const auto date = ParseDatum(q.datum.View());
        if (!date || !IsWellFormedTime(q.startTime.View())) {
            continue;
        }
        const std::int64_t key = KeyOf(*date, q.startTime.View());
        if (key < *period.from || key > *period.to) {
            continue;
        }
        const QsoContestData* kept =
            i < options.contestData.size() ? &options.contestData[i] : nullptr;
        const std::string other = UpperCaseAscii(Word(q.call.View(), "-"));
        const std::string locator = UpperCaseAscii(TrimAscii(q.locator.View()));
        const std::string qsoOwn = q.ownLocator.Empty() ? own : UpperCaseAscii(q.ownLocator.View());
        scorers[std::string(*band)].Add(other, qsoOwn,
                                        IsMaidenheadLocator(locator) ? locator : std::string(),
                                        "", std::nullopt);
        const std::string sent = kept != nullptr && !kept->sent.empty()
                                     ? SerialText(kept->sent)
                                     : SerialText(std::to_string(++serials[std::string(*band)]));
        const std::string received =
            kept != nullptr && !kept->received.empty() ? SerialText(kept->received) : "-";
        result.lines += QsoLine(q, *band, call, sent, qsoOwn, other, received, locator);
        result.bands.insert(*band);
        result.modes.insert(ModeOf(q.mode.View()));
        ++result.count;
    }
    for (const auto& [band, scorer] : scorers) {
        result.points += scorer.Totals().points;
    }
    return result;
}

std::string CategoryBand(const std::set<std::string_view>& bands) {
    if (bands.size() != 1) {
        return "ALL";
    }
    const std::string_view b = *bands.begin();
    return b == "50" ? "6M" : b == "144" ? "2M" : std::string(b);
}

std::string CategoryMode(const std::set<std::string_view>& modes) {
    if (modes.size() != 1) {
        return "MIXED";
    }
    const std::string_view m = *modes.begin();
    return m == "PH" ? "SSB" : m == "RY" ? "RTTY" : m == "DG" ? "DIGI" : std::string(m);
}

}  // namespace

CabrilloExport BuildCabrilloExport(std::span<const QsoRecord> qsos,
                                   const StationSettings& station, const EdiOptions& options) {
    const ContestPeriod period = ContestPeriodOf(options);
    if (!period.from || !period.to) {
        throw InterchangeError(Cp1252FromUtf8(
            "Kein Contest-Zeitraum: bitte Beginn und Ende angeben; es wurde nichts geschrieben."));
    }
    const std::optional<std::string_view> onlyBand = OnlyBandOf(options);
    const std::string ownDefault = UpperCaseAscii(station.myLocator);
    const std::string own = UpperCaseAscii(HeaderValue(options.header, "PWWLo", ownDefault));
    const std::string call = UpperCaseAscii(HeaderValue(options.header, "PCall", station.myCall));

    const CabrilloQsos body = BuildQsoLines(qsos, options, period, onlyBand, own, call);
    if (body.count == 0) {
        throw InterchangeError(Cp1252FromUtf8(
            "Keine QSOs " + (options.band.empty() ? std::string("auf UKW") : "auf " + options.band) +
            " im Contest-Zeitraum; es wurde nichts geschrieben."));
    }
    CabrilloExport result;
    result.qsoCount = body.count;
    result.points = body.points;
    const std::string section = UpperCaseAscii(HeaderValue(options.header, "PSect", "SINGLE"));
    const bool multi = section.starts_with("M") || section.find("MULTI") != std::string::npos;

    std::string& out = result.content;
    const auto header = [&out](std::string_view key, const std::string& value) {
        std::string clean = value;
        std::replace(clean.begin(), clean.end(), '\r', ' ');
        std::replace(clean.begin(), clean.end(), '\n', ' ');
        out.append(key).append(": ").append(TrimAscii(clean)).append(kCrLf);
    };
    header("START-OF-LOG", "3.0");
    header("CONTEST", HeaderValue(options.header, "TName", options.contestName));
    header("CALLSIGN", call);
    header("CATEGORY-OPERATOR", multi ? "MULTI-OP" : "SINGLE-OP");
    header("CATEGORY-BAND", CategoryBand(body.bands));
    header("CATEGORY-MODE", CategoryMode(body.modes));
    header("GRID-LOCATOR", own);
    header("CLAIMED-SCORE", std::to_string(result.points));
    header("CLUB", HeaderValue(options.header, "PClub", ""));
    header("NAME", HeaderValue(options.header, "RName", station.name));
    header("ADDRESS", HeaderValue(options.header, "RAdr1", station.strasse));
    header("ADDRESS-CITY", HeaderValue(options.header, "RCity", station.ort));
    header("ADDRESS-POSTALCODE", HeaderValue(options.header, "RPoCo", ""));
    header("ADDRESS-COUNTRY", HeaderValue(options.header, "RCoun", station.land));
    header("OPERATORS", HeaderValue(options.header, "MOpe1", call));
    header("CREATED-BY", "Kestrel");
    out.append(body.lines);
    out.append("END-OF-LOG:").append(kCrLf);
    out = Ascii7(out);
    return result;
}

CabrilloExport ExportCabrillo(const LogPaths& log, const StationSettings& station,
                              EdiOptions options) {
    const std::vector<QsoRecord> qsos = ReadAllQsos(log);
    options.contestData = ReadQsoContestData(log, qsos);
    return BuildCabrilloExport(qsos, station, options);
}

}  // namespace kestrel
