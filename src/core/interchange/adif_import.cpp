#include "core/interchange/adif_import.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "core/common/codepage.h"
#include "core/common/errors.h"
#include "core/common/text.h"
#include "core/geo/distance.h"
#include "core/interchange/adif_fields.h"
#include "core/interchange/log_snapshot.h"
#include "core/store/log_transaction.h"
#include "core/store/qso_file.h"
#include "core/store/record_file.h"

namespace kestrel {
namespace {

constexpr std::size_t kProgressStep = 256;

// Our own fields by their full names, spelt out so that no look-up builds a name.
static_assert(kAppPrefix == "APP_KESTREL_");

// The international field when the file has one, else the plain one.
std::string_view Preferred(const AdifRecord& r, std::string_view name, std::string_view intlName) {
    if (const std::string* intl = r.Find(intlName)) {
        return *intl;
    }
    return r.Get(name);
}

bool IsYes(std::string_view value) {
    return EqualsIgnoreCaseAscii(TrimAscii(value), "Y");
}

std::optional<double> ParseNumber(std::string_view text) {
    std::string t(TrimAscii(text));
    for (char& c : t) {
        if (c == ',') {
            c = '.';
        }
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (t.empty() || ec != std::errc() || end != t.data() + t.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::uint16_t ClampToUInt16(double value) {
    if (!(value > 0)) {
        return 0;
    }
    return value >= 65535 ? std::uint16_t{65535} : static_cast<std::uint16_t>(std::lround(value));
}

std::uint16_t WholeNumberText(std::string_view text) {
    const auto v = ParseNumber(text);
    return v ? ClampToUInt16(*v) : std::uint16_t{0};
}

std::string MasterCallOf(std::string_view call) {
    return std::string(call.substr(0, call.find('/')));
}

std::string DuplicateKey(const QsoRecord& q) {
    std::string key;
    key.reserve(48);
    for (const std::string_view part :
         {q.call.View(), q.datum.View(), q.startTime.View(), q.band.View(), q.mode.View()}) {
        key.append(part).push_back('\x1F');
    }
    return key;
}

// The four values the main window compares before it asks about the master data.
bool SameMasterData(const MasterRecord& a, const MasterRecord& b) {
    return a.name.View() == b.name.View() && a.qth.View() == b.qth.View() &&
           a.dok.View() == b.dok.View() && a.yl.Get() == b.yl.Get();
}

struct Draft {
    QsoRecord qso{};
    MasterRecord master{};  // name, QTH, DOK, YL, locator, date and time; call and variant later
    std::string mappedFrom;
};

std::string Shown(std::string_view cp1252) {
    return "'" + Cp1252ToUtf8(cp1252) + "'";
}

// The QSO an ADIF record stands for, or why Kestrel cannot store it (UTF-8 text).
std::optional<Draft> ConvertRecord(const AdifRecord& r, const StationSettings& station,
                                   std::string& why) {
    Draft d;
    QsoRecord& q = d.qso;
    const std::string_view call = TrimAscii(r.Get("CALL"));
    if (call.empty()) {
        why = "CALL fehlt";
        return std::nullopt;
    }
    if (call.size() > decltype(QsoRecord::call)::kCapacity) {
        why = "Rufzeichen " + Shown(call) + " ist länger als 20 Zeichen";
        return std::nullopt;
    }
    q.call = call;

    const auto datum = DatumOfAdif(r.Get("QSO_DATE"));
    if (!datum) {
        why = r.Find("QSO_DATE")
                  ? "QSO_DATE " + Shown(r.Get("QSO_DATE")) + " ist kein gültiges Datum"
                  : "QSO_DATE fehlt";
        return std::nullopt;
    }
    const auto timeOn = TimeOfAdif(r.Get("TIME_ON"));
    if (!timeOn) {
        why = r.Find("TIME_ON")
                  ? "TIME_ON " + Shown(r.Get("TIME_ON")) + " ist keine gültige Uhrzeit"
                  : "TIME_ON fehlt";
        return std::nullopt;
    }
    SetQsoDate(q, *datum);
    SetQsoStartTime(q, *timeOn);
    if (const auto timeOff = TimeOfAdif(r.Get("TIME_OFF"))) {
        q.endTime = *timeOff;
    }

    std::optional<KestrelBand> band;
    if (const std::string* b = r.Find("BAND"); b != nullptr && !TrimAscii(*b).empty()) {
        band = KestrelBandOfAdif(*b);
        if (!band) {
            why = "Band " + Shown(*b) + " kann Kestrel nicht speichern";
            return std::nullopt;
        }
    } else if (const std::string* f = r.Find("FREQ"); f != nullptr && !TrimAscii(*f).empty()) {
        const auto mhz = ParseNumber(*f);
        band = mhz ? KestrelBandOfFrequency(*mhz) : std::nullopt;
        if (!band) {
            why = "Frequenz " + Shown(*f) + " MHz liegt in keinem Band von Kestrel";
            return std::nullopt;
        }
    } else {
        why = "weder BAND noch FREQ angegeben";
        return std::nullopt;
    }
    q.band = band->name;
    q.bandIndex = band->index;

    const KestrelModeResult mode =
        KestrelModeOf(r.Get("MODE"), r.Get("SUBMODE"), r.Get("APP_KESTREL_MODE"));
    if (!mode.storable) {
        std::string shown(TrimAscii(r.Get("MODE")));
        if (!TrimAscii(r.Get("SUBMODE")).empty()) {
            shown += "/" + std::string(TrimAscii(r.Get("SUBMODE")));
        }
        why = "Betriebsart " + Shown(shown) + " kann Kestrel nicht speichern";
        return std::nullopt;
    }
    q.mode = mode.name;
    q.modeIndex = mode.index;
    if (mode.mapped) {
        d.mappedFrom = UpperCaseAscii(TrimAscii(r.Get("MODE")));
        const std::string sub = UpperCaseAscii(TrimAscii(r.Get("SUBMODE")));
        if (!sub.empty()) {
            d.mappedFrom = d.mappedFrom.empty() ? sub : d.mappedFrom + "/" + sub;
        }
    }

    q.rstSent = TrimAscii(r.Get("RST_SENT"));
    q.rstReceived = TrimAscii(r.Get("RST_RCVD"));
    const std::string* appLocator = r.Find("APP_KESTREL_LOCATOR");
    q.locator = TrimAscii(appLocator ? std::string_view(*appLocator) : r.Get("GRIDSQUARE"));
    if (const std::string* own = r.Find("APP_KESTREL_MY_LOCATOR")) {
        q.ownLocator = TrimAscii(*own);
    } else if (const std::string* grid = r.Find("MY_GRIDSQUARE")) {
        q.ownLocator = TrimAscii(*grid);
    } else {
        q.ownLocator = station.myLocator;
    }

    // Kestrel's own files always carry the bearing, and leave DISTANCE out for 0 km; other
    // files get both from the locators, as the main window would show them.
    const std::string* distance = r.Find("DISTANCE");
    const std::string* bearing = r.Find("APP_KESTREL_BEARING");
    if (distance == nullptr || bearing == nullptr) {
        const DistanceBearingTexts computed =
            DistanceAndBearingText(q.ownLocator.View(), q.locator.View(), 0);
        if (distance == nullptr && bearing == nullptr) {
            q.qrb = WholeNumberText(computed.distance);
        }
        if (bearing == nullptr) {
            q.winkel = WholeNumberText(computed.bearing);
        }
    }
    if (distance != nullptr) {
        q.qrb = WholeNumberText(*distance);
    }
    if (bearing != nullptr) {
        q.winkel = WholeNumberText(*bearing);
    }

    if (const std::string* remark = r.Find("APP_KESTREL_REMARK")) {
        q.bemerkung = *remark;
    } else {
        q.bemerkung = Preferred(r, "COMMENT", "COMMENT_INTL");
    }
    if (const std::string* info = r.Find("APP_KESTREL_INFO")) {
        q.infoText = *info;
    } else if (const std::string* srx = r.Find("SRX_STRING")) {
        // A contest log's received exchange is what Kestrel's info text holds in a contest.
        q.infoText = TrimAscii(*srx);
    } else {
        q.infoText = TrimAscii(r.Get("SRX"));
    }
    q.infoMark.Set(IsYes(r.Get("APP_KESTREL_INFOMARK")));
    q.portable.Set(IsYes(r.Get("APP_KESTREL_PORTABLE")));
    q.mobile.Set(IsYes(r.Get("APP_KESTREL_MOBILE")));
    q.qslAn.Set(IsYes(r.Get("QSL_SENT")));
    const std::string_view rcvd = TrimAscii(r.Get("QSL_RCVD"));
    q.qslAb.Set(IsYes(rcvd) || EqualsIgnoreCaseAscii(rcvd, "V"));

    MasterRecord& m = d.master;
    m.name = TrimAscii(Preferred(r, "NAME", "NAME_INTL"));
    m.qth = TrimAscii(Preferred(r, "QTH", "QTH_INTL"));
    m.dok = TrimAscii(r.Get("DARC_DOK"));
    m.yl.Set(IsYes(r.Get("APP_KESTREL_YL")));
    m.locator = q.locator.View();
    m.datum = q.datum.View();
    m.startTime = q.startTime.View();
    m.call = MasterCallOf(q.call.View());
    return d;
}

// Whether the conversion stores the text of this field: the fields it reads text from, each
// unless a field it prefers is there.
bool IsStoredText(const AdifRecord& r, std::string_view name) {
    static constexpr std::string_view kAlways[] = {
        "CALL",     "RST_SENT",        "RST_RCVD",          "DARC_DOK",
        "NAME_INTL", "QTH_INTL",       "APP_KESTREL_REMARK", "APP_KESTREL_INFO",
        "APP_KESTREL_LOCATOR", "APP_KESTREL_MY_LOCATOR"};
    for (const std::string_view n : kAlways) {
        if (name == n) {
            return true;
        }
    }
    if (name == "NAME" || name == "QTH") {
        return r.Find(std::string(name) + "_INTL") == nullptr;
    }
    if (name == "COMMENT" || name == "COMMENT_INTL") {
        return r.Find("APP_KESTREL_REMARK") == nullptr &&
               (name == "COMMENT_INTL" || r.Find("COMMENT_INTL") == nullptr);
    }
    if (name == "GRIDSQUARE") {
        return r.Find("APP_KESTREL_LOCATOR") == nullptr;
    }
    if (name == "MY_GRIDSQUARE") {
        return r.Find("APP_KESTREL_MY_LOCATOR") == nullptr;
    }
    if (name == "SRX_STRING") {
        return r.Find("APP_KESTREL_INFO") == nullptr;
    }
    if (name == "SRX") {
        return r.Find("APP_KESTREL_INFO") == nullptr && r.Find("SRX_STRING") == nullptr;
    }
    return false;
}

// "U+0142" for each character Windows-1252 has not, so that a line in the log's character
// set can still show the original text exactly.
std::string ShownInCp1252(std::string_view utf8) {
    std::string out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = b < 0x80                ? 1
                                   : (b & 0xE0) == 0xC0    ? 2
                                   : (b & 0xF0) == 0xE0    ? 3
                                   : (b & 0xF8) == 0xF0    ? 4
                                                           : 1;
        const std::string_view one = utf8.substr(i, length);
        const bool whole =
            one.size() == length &&
            std::all_of(one.begin() + 1, one.end(),
                        [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; });
        if (b >= 0x80 && (length == 1 || !whole)) {
            // Not UTF-8, or a character cut off: the byte itself.
            char code[8];
            std::snprintf(code, sizeof code, "<%02X>", static_cast<unsigned>(b));
            out += code;
            ++i;
            continue;
        }
        const std::string cp1252 = Cp1252FromUtf8(one);
        if (Cp1252ToUtf8(cp1252) == one) {
            out += cp1252;
        } else {
            char32_t cp = length == 1 ? b : b & (0x7F >> length);
            for (std::size_t k = 1; k < one.size(); ++k) {
                cp = (cp << 6) | (static_cast<unsigned char>(one[k]) & 0x3F);
            }
            char code[16];
            std::snprintf(code, sizeof code, "<U+%04X>", static_cast<unsigned>(cp));
            out += code;
        }
        i += length;
    }
    return out;
}

struct LatestVariant {
    std::int32_t masterIndex = 0;
    std::uint8_t variant = 0;
};

// An exchange file of a whole log of 65,536 QSOs stays far below this; a bigger file is not
// taken into memory.
constexpr std::int64_t kMaxAdifFileSize = std::int64_t{1} << 30;

std::string ReadWholeFile(const std::string& path) {
    const int fd = OpenRegularFile(path, O_RDONLY);
    if (fd < 0) {
        throw IoError(ENOENT, path);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size > kMaxAdifFileSize) {
        const int err = st.st_size > kMaxAdifFileSize ? EFBIG : errno;
        ::close(fd);
        throw IoError(err, path);
    }
    std::string content;
    content.reserve(static_cast<std::size_t>(st.st_size));
    char buf[1 << 16];
    while (true) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int err = errno;
            ::close(fd);
            throw IoError(err, path);
        }
        if (n == 0) {
            break;
        }
        if (static_cast<std::int64_t>(content.size()) + n > kMaxAdifFileSize) {
            ::close(fd);
            throw IoError(EFBIG, path);
        }
        content.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return content;
}

}  // namespace

ImportPlan PlanAdifImport(const AdifDocument& doc, std::span<const QsoRecord> existingQsos,
                          std::span<const MasterRecord> existingMasters,
                          const StationSettings& station, const ImportProgress& progress) {
    ImportPlan plan;
    ImportSummary& s = plan.summary;
    s.records = doc.records.size();
    s.readProblems = doc.problems;

    std::unordered_set<std::string> seen;
    seen.reserve(existingQsos.size() + doc.records.size());
    std::unordered_map<std::string, LatestVariant> latest;
    for (std::size_t i = 0; i < existingQsos.size(); ++i) {
        const QsoRecord& q = existingQsos[i];
        seen.insert(DuplicateKey(q));
        latest[MasterCallOf(q.call.View())] = {q.masterIndex.Get(), q.masterVariant};
    }
    const auto masterAt = [&](std::int32_t index) -> const MasterRecord* {
        if (index < 0) {
            return nullptr;
        }
        const auto i = static_cast<std::size_t>(index);
        if (i < existingMasters.size()) {
            return &existingMasters[i];
        }
        const std::size_t k = i - existingMasters.size();
        return k < plan.masters.size() ? &plan.masters[k] : nullptr;
    };

    for (std::size_t i = 0; i < doc.records.size(); ++i) {
        if (progress && i % kProgressStep == 0 && !progress(i, doc.records.size())) {
            ImportPlan cancelled;
            cancelled.summary.records = s.records;
            cancelled.summary.cancelled = true;
            return cancelled;
        }
        const AdifRecord& r = doc.records[i];
        std::string why;
        std::optional<Draft> d = ConvertRecord(r, station, why);
        if (!d) {
            s.refused.push_back(
                {r.number, std::string(TrimAscii(r.Get("CALL"))), Cp1252FromUtf8(why)});
            continue;
        }
        if (!seen.insert(DuplicateKey(d->qso)).second) {
            ++s.duplicates;
            continue;
        }
        const std::string masterCall = d->master.call.Str();
        const auto found = latest.find(masterCall);
        const MasterRecord* previous =
            found != latest.end() ? masterAt(found->second.masterIndex) : nullptr;
        LatestVariant use;
        if (previous != nullptr && SameMasterData(*previous, d->master)) {
            use = found->second;
        } else {
            const std::uint8_t last = found != latest.end() ? found->second.variant : 0;
            if (last == 255) {
                seen.erase(DuplicateKey(d->qso));
                s.refused.push_back({r.number, d->qso.call.Str(),
                                     Cp1252FromUtf8("die Station hat schon 255 Stammdaten-"
                                                    "Varianten, mehr fasst der Datensatz nicht")});
                continue;
            }
            use.variant = static_cast<std::uint8_t>(last + 1);
            use.masterIndex =
                static_cast<std::int32_t>(existingMasters.size() + plan.masters.size());
            d->master.variant = use.variant;
            plan.masters.push_back(d->master);
        }
        latest[masterCall] = use;
        d->qso.masterIndex = use.masterIndex;
        d->qso.masterVariant = use.variant;
        plan.qsos.push_back(d->qso);
        for (const AdifChangedText& c : r.changed) {
            if (IsStoredText(r, c.name)) {
                s.changedTexts.push_back(
                    {r.number, d->qso.call.Str(), c.name, c.original, std::string(r.Get(c.name))});
            }
        }
        if (!d->mappedFrom.empty()) {
            ++s.mappedModes[d->mappedFrom];
        }
    }
    s.imported = plan.qsos.size();
    s.newMasters = plan.masters.size();
    if (progress) {
        progress(doc.records.size(), doc.records.size());
    }
    return plan;
}

namespace {

// Appends the plan inside a change that already holds the log's lock.
void CommitPlan(LogTransaction& change, const ImportPlan& plan) {
    if (plan.qsos.empty()) {
        return;
    }
    const std::int64_t qsoCount = change.QsoCount();
    const std::int64_t masterCount = change.MasterCount();
    if (qsoCount + static_cast<std::int64_t>(plan.qsos.size()) > kMaxRecordsPerFile) {
        throw LimitError(Cp1252FromUtf8(
            "Der Import passt nicht ins Log: es fasst höchstens 65536 QSOs, enthält " +
            std::to_string(qsoCount) + " und es kämen " + std::to_string(plan.qsos.size()) +
            " hinzu. Es wurde nichts importiert."));
    }
    if (masterCount + static_cast<std::int64_t>(plan.masters.size()) > kMaxRecordsPerFile) {
        throw LimitError(Cp1252FromUtf8(
            "Der Import passt nicht ins Log: die Stammdaten fassen höchstens 65536 Datensätze, "
            "enthalten " +
            std::to_string(masterCount) + " und es kämen " + std::to_string(plan.masters.size()) +
            " hinzu. Es wurde nichts importiert."));
    }
    // The plan numbered its new master records from the count it was given; a log that
    // changed since would get QSOs pointing at the wrong stations.
    for (const QsoRecord& q : plan.qsos) {
        if (q.masterIndex.Get() >= masterCount + static_cast<std::int64_t>(plan.masters.size())) {
            throw LimitError(Cp1252FromUtf8(
                "Das Log hat sich seit dem Lesen geändert. Es wurde nichts importiert."));
        }
    }
    // One change: after a failure, a killed process or a power cut the log holds all of the
    // import or none of it.
    change.AppendMasters(plan.masters);
    change.AppendQsos(plan.qsos);
    change.Commit();
}

}  // namespace

void CommitImport(const LogPaths& log, const ImportPlan& plan) {
    if (plan.qsos.empty()) {
        return;
    }
    LogTransaction change(log);
    CommitPlan(change, plan);
}

ImportSummary ImportAdif(const LogPaths& log, const StationSettings& station,
                         std::string_view content, const ImportProgress& progress) {
    RefuseWithoutOwnCall(station.myCall);
    const AdifDocument doc = ParseAdif(content);
    // The lock is held from reading the log to the last write, so the duplicates and master
    // variants are judged against what another station logged up to this moment.
    LogTransaction change(log);
    const std::vector<QsoRecord> qsos = ReadAllQsos(log);
    const std::vector<MasterRecord> masters = ReadAllMasters(log);
    ImportPlan plan = PlanAdifImport(doc, qsos, masters, station, progress);
    if (!plan.summary.cancelled) {
        CommitPlan(change, plan);
    }
    return std::move(plan.summary);
}

ImportSummary ImportAdifFile(const LogPaths& log, const StationSettings& station,
                             const std::string& path, const ImportProgress& progress) {
    return ImportAdif(log, station, ReadWholeFile(path), progress);
}

std::vector<std::string> FormatImportSummary(const ImportSummary& s) {
    std::vector<std::string> lines;
    if (s.cancelled) {
        lines.push_back("Import abgebrochen: es wurde nichts importiert.");
    } else {
        lines.push_back("Importiert: " + std::to_string(s.imported) + " von " +
                        std::to_string(s.records) + " QSOs, " + std::to_string(s.newMasters) +
                        " neue Stammdatensätze");
        lines.push_back("Übersprungen (schon im Log oder doppelt in der Datei): " +
                        std::to_string(s.duplicates));
        lines.push_back("Abgewiesen: " + std::to_string(s.refused.size()));
        for (const auto& [from, count] : s.mappedModes) {
            lines.push_back("Betriebsart " + from +
                            " als Digi übernommen: " + std::to_string(count));
        }
    }
    for (std::string& line : lines) {
        line = Cp1252FromUtf8(line);
    }
    if (!s.cancelled && !s.changedTexts.empty()) {
        lines.push_back(Cp1252FromUtf8(
            "An den Zeichensatz des Logs (Windows-1252) angepasst, nicht darstellbare Zeichen "
            "als \"?\" gespeichert: " +
            std::to_string(s.changedTexts.size()) + " Texte"));
        for (const ImportTextChange& c : s.changedTexts) {
            lines.push_back(Cp1252FromUtf8("  Datensatz " + std::to_string(c.recordNumber)) +
                            " (" + c.call + "), " + c.field + ": '" + c.stored +
                            Cp1252FromUtf8("' statt '") + ShownInCp1252(c.original) + "'");
        }
    }
    if (!s.cancelled) {
        for (const ImportRefusal& r : s.refused) {
            lines.push_back(Cp1252FromUtf8("  Datensatz " + std::to_string(r.recordNumber)) +
                            (r.call.empty() ? std::string() : " (" + r.call + ")") + ": " +
                            r.reason);
        }
    }
    for (const std::string& p : s.readProblems) {
        lines.push_back(Cp1252FromUtf8("Hinweis: ") + p);
    }
    return lines;
}

}  // namespace kestrel
