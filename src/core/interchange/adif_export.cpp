#include "core/interchange/adif_export.h"

#include <algorithm>
#include <charconv>
#include <iterator>

#include "core/common/codepage.h"
#include "core/common/text.h"
#include "core/geo/locator.h"
#include "core/interchange/adif_fields.h"
#include "core/interchange/export_file.h"
#include "core/interchange/log_snapshot.h"
#include "core/store/record_file.h"

namespace kestrel {
namespace {

// Writes fields in the chosen format. Values arrive as Windows-1252. A whole log goes into
// one buffer, so each field is converted straight into it: an export of a full log writes
// about a million fields.
class FieldWriter {
  public:
    // With a file, the buffer goes to it whenever a record ends past a chunk's size.
    FieldWriter(AdifFormat format, ExportFileWriter* file) : format_(format), file_(file) {
        if (file_ != nullptr) {
            out_.reserve(kChunk + 64 * 1024);
        }
    }

    void Field(std::string_view name, std::string_view value) {
        if (format_ == AdifFormat::Adi) {
            Adi(name, value);
        } else {
            out_.append("<").append(name).append(">");
            AppendEscapedMarkup(out_, AsciiView(value));
            out_.append("</").append(name).append(">\n");
        }
    }

    // The ASCII field everywhere, and in ADX also its _INTL twin with the full text.
    void TextField(std::string_view name, std::string_view value) {
        Field(name, value);
        if (format_ == AdifFormat::Adx) {
            out_.append("<").append(name).append("_INTL>");
            AppendEscapedMarkup(out_, Utf8View(value));
            out_.append("</").append(name).append("_INTL>\n");
        }
    }

    // APP_KESTREL_<name>; in ADX an APP element, as an international string when it is text.
    void App(std::string_view name, std::string_view value, bool text = false) {
        if (format_ == AdifFormat::Adi) {
            appName_.assign(kAppPrefix).append(name);
            Adi(appName_, value);
        } else {
            out_.append("<APP PROGRAMID=\"KESTREL\" FIELDNAME=\"").append(name);
            out_.append(text ? "\" TYPE=\"I\">" : "\" TYPE=\"S\">");
            AppendEscapedMarkup(out_, text ? Utf8View(value) : AsciiView(value));
            out_.append("</APP>\n");
        }
    }

    void BeginRecord() {
        if (format_ == AdifFormat::Adx) {
            out_.append("<RECORD>\n");
        }
    }
    void EndRecord() {
        out_.append(format_ == AdifFormat::Adi ? "<EOR>\r\n" : "</RECORD>\n");
        if (file_ != nullptr && out_.size() >= kChunk) {
            Flush();
        }
    }

    void Flush() {
        if (file_ != nullptr) {
            file_->Write(out_);
            out_.clear();
        }
    }

    std::string& Out() { return out_; }

  private:
    void Adi(std::string_view name, std::string_view value) {
        const std::string_view ascii = AsciiView(value);
        char length[24];
        const auto [end, ec] = std::to_chars(std::begin(length), std::end(length), ascii.size());
        out_.append("<").append(name).append(":").append(length, end);
        out_.append(">").append(ascii).append(" ");
    }

    // The value as ASCII: itself when it is plain printable ASCII, as nearly every value is,
    // else its conversion in a buffer kept for the next field.
    std::string_view AsciiView(std::string_view cp1252) {
        if (IsPrintableAscii(cp1252)) {
            return cp1252;
        }
        ascii_.clear();
        AppendAscii(ascii_, cp1252);
        return ascii_;
    }

    // XML 1.0 allows no control characters, so they become blanks like in the ASCII fields.
    std::string_view Utf8View(std::string_view cp1252) {
        if (IsPrintableAscii(cp1252)) {
            return cp1252;
        }
        clean_.assign(cp1252);
        for (char& c : clean_) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                c = ' ';
            }
        }
        utf8_.clear();
        AppendCp1252AsUtf8(utf8_, clean_);
        return utf8_;
    }

    // Small enough to stay in the processor's cache between filling and writing.
    static constexpr std::size_t kChunk = 256 * 1024;

    AdifFormat format_;
    ExportFileWriter* file_;
    std::string out_;
    std::string ascii_;
    std::string clean_;
    std::string utf8_;
    std::string appName_;
};

std::string Timestamp(const Clock& clock, std::int32_t utc) {
    const CivilDate d = ValueToDate(clock.GetDate(utc));
    const TimeOfDay t = ValueToTime(clock.GetTime(utc));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d %02d%02d%02d", d.year, d.month, d.day, t.hour,
                  t.minute, t.second);
    return buf;
}

std::string Comment(const QsoRecord& q) {
    std::string comment = q.bemerkung.Str();
    if (!q.infoText.Empty()) {
        if (!comment.empty()) {
            comment += "; ";
        }
        comment += q.infoText.View();
    }
    return comment;
}

class Problems {
  public:
    explicit Problems(std::vector<std::string>& out) : out_(out) {}
    void Add(std::size_t qsoNumber, const std::string& utf8Text) {
        out_.push_back(Cp1252FromUtf8("QSO " + std::to_string(qsoNumber) + ": " + utf8Text));
    }

  private:
    std::vector<std::string>& out_;
};

std::string Shown(std::string_view cp1252) {
    return "'" + Cp1252ToUtf8(cp1252) + "'";
}

// ADIF's GRIDSQUARE is Maidenhead only; QRA locators and anything else keep their text in
// our own field.
void Locator(FieldWriter& w, std::string_view adifName, std::string_view appName,
             std::string_view locator) {
    if (locator.empty()) {
        return;
    }
    if (IsMaidenheadLocator(locator)) {
        w.Field(adifName, locator);
    } else {
        w.App(appName, locator);
    }
}

void WriteQso(FieldWriter& w, Problems& problems, std::size_t number, const QsoRecord& q,
              const MasterRecord* master, const StationSettings& station) {
    w.BeginRecord();
    w.Field("CALL", q.call.View());
    if (const auto date = AdifDateOf(q.datum.View())) {
        w.Field("QSO_DATE", *date);
    } else {
        problems.Add(number, "Datum " + Shown(q.datum.View()) +
                                 " ist kein gültiges Datum; QSO_DATE fehlt in der Ausgabe.");
    }
    if (const auto time = AdifTimeOf(q.startTime.View())) {
        w.Field("TIME_ON", *time);
    } else {
        problems.Add(number, "Startzeit " + Shown(q.startTime.View()) +
                                 " ist keine gültige Uhrzeit; TIME_ON fehlt in der Ausgabe.");
    }
    if (const auto time = AdifTimeOf(q.endTime.View())) {
        w.Field("TIME_OFF", *time);
    } else if (!q.endTime.Empty()) {
        problems.Add(number, "Endzeit " + Shown(q.endTime.View()) +
                                 " ist keine gültige Uhrzeit; TIME_OFF fehlt in der Ausgabe.");
    }
    if (const auto band = AdifBandOf(q.band.View())) {
        w.Field("BAND", *band);
    } else {
        problems.Add(number, "Band " + Shown(q.band.View()) +
                                 " ist kein Band von Kestrel; BAND fehlt in der Ausgabe.");
    }
    if (const auto mode = AdifModeOf(q.mode.View())) {
        if (!mode->mode.empty()) {
            w.Field("MODE", mode->mode);
        }
        if (!mode->submode.empty()) {
            w.Field("SUBMODE", mode->submode);
        }
        if (!mode->appMode.empty()) {
            w.App("MODE", mode->appMode);
        }
    } else {
        problems.Add(number, "Betriebsart " + Shown(q.mode.View()) +
                                 " ist keine Betriebsart von Kestrel; MODE fehlt in der Ausgabe.");
    }
    if (!q.rstSent.Empty()) {
        w.Field("RST_SENT", q.rstSent.View());
    }
    if (!q.rstReceived.Empty()) {
        w.Field("RST_RCVD", q.rstReceived.View());
    }
    Locator(w, "GRIDSQUARE", "LOCATOR", q.locator.View());
    Locator(w, "MY_GRIDSQUARE", "MY_LOCATOR", q.ownLocator.View());
    if (q.qrb.Get() != 0) {
        w.Field("DISTANCE", std::to_string(q.qrb.Get()));
    }
    // Always written: it also tells the importer that a missing DISTANCE means 0 km.
    w.App("BEARING", std::to_string(q.winkel.Get()));
    if (master != nullptr) {
        if (!master->name.Empty()) {
            w.TextField("NAME", master->name.View());
        }
        if (!master->qth.Empty()) {
            w.TextField("QTH", master->qth.View());
        }
        if (!master->dok.Empty()) {
            w.Field("DARC_DOK", master->dok.View());
        }
        if (master->yl.Get()) {
            w.App("YL", "Y");
        }
    } else {
        problems.Add(number, "Stammdatensatz " + std::to_string(std::int64_t{q.masterIndex.Get()} + 1) +
                                 " fehlt; NAME, QTH und DARC_DOK fehlen in der Ausgabe.");
    }
    if (!station.myCall.empty()) {
        w.Field("STATION_CALLSIGN", station.myCall);
    }
    if (!station.myDok.empty()) {
        w.Field("MY_DARC_DOK", station.myDok);
    }
    w.Field("QSL_SENT", q.qslAn.Get() ? "Y" : "N");
    w.Field("QSL_RCVD", q.qslAb.Get() ? "Y" : "N");
    const std::string comment = Comment(q);
    if (!comment.empty()) {
        w.TextField("COMMENT", comment);
        // Remark and info text separately, so that they come back where they were.
        w.App("REMARK", q.bemerkung.View(), true);
        w.App("INFO", q.infoText.View(), true);
    }
    if (q.infoMark.Get()) {
        w.App("INFOMARK", "Y");
    }
    if (q.portable.Get()) {
        w.App("PORTABLE", "Y");
    }
    if (q.mobile.Get()) {
        w.App("MOBILE", "Y");
    }
    w.EndRecord();
}

}  // namespace

std::optional<AdifFormat> AdifFormatOfFileName(std::string_view path) {
    const std::size_t dot = path.find_last_of('.');
    const std::size_t slash = path.find_last_of('/');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
        return std::nullopt;
    }
    const std::string_view ext = path.substr(dot);
    if (EqualsIgnoreCaseAscii(ext, ".adi")) {
        return AdifFormat::Adi;
    }
    if (EqualsIgnoreCaseAscii(ext, ".adx")) {
        return AdifFormat::Adx;
    }
    return std::nullopt;
}

namespace {

void WriteHeader(FieldWriter& w, const StationSettings& station, const Clock& clock,
                 AdifFormat format) {
    const std::string created = Timestamp(clock, station.utc);
    if (format == AdifFormat::Adi) {
        // The header must not begin with "<", or readers take it for the first record.
        w.Out().append("Kestrel ADIF-Export\r\n");
        w.Field("ADIF_VER", kAdifVersion);
        w.Field("CREATED_TIMESTAMP", created);
        w.Field("PROGRAMID", kProgramId);
        w.Field("PROGRAMVERSION", kProgramVersion);
        w.Out().append("<EOH>\r\n");
    } else {
        w.Out().append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ADX>\n<HEADER>\n");
        w.Field("ADIF_VER", kAdifVersion);
        w.Field("CREATED_TIMESTAMP", created);
        w.Field("PROGRAMID", kProgramId);
        w.Field("PROGRAMVERSION", kProgramVersion);
        w.Out().append("</HEADER>\n<RECORDS>\n");
    }
}

void WriteFooter(FieldWriter& w, AdifFormat format) {
    if (format == AdifFormat::Adx) {
        w.Out().append("</RECORDS>\n</ADX>\n");
    }
}

// QSOs numbered from first + 1; each one's master record is masters[qso.masterIndex].
void WriteQsos(FieldWriter& w, Problems& problems, std::size_t first,
               std::span<const QsoRecord> qsos, std::span<const MasterRecord> masters,
               const StationSettings& station) {
    for (std::size_t i = 0; i < qsos.size(); ++i) {
        const QsoRecord& q = qsos[i];
        const std::int32_t m = q.masterIndex.Get();
        const MasterRecord* master =
            m >= 0 && static_cast<std::size_t>(m) < masters.size() ? &masters[m] : nullptr;
        WriteQso(w, problems, first + i + 1, q, master, station);
    }
}

// The whole log, read a block of QSOs at a time; into the result's content, or with a file
// straight into that.
AdifExport ExportLog(const LogPaths& log, const StationSettings& station, const Clock& clock,
                     AdifFormat format, ExportFileWriter* file) {
    AdifExport result;
    const std::vector<MasterRecord> masters = ReadAllMasters(log);
    FieldWriter w(format, file);
    WriteHeader(w, station, clock, format);
    Problems problems(result.problems);
    if (auto qsoFile = RecordFile::OpenExisting(log.logPath, false)) {
        const auto count = static_cast<std::size_t>(qsoFile->Count(sizeof(QsoRecord)));
        if (file == nullptr) {
            w.Out().reserve(w.Out().size() + count * (format == AdifFormat::Adi ? 420 : 900));
        }
        constexpr std::size_t kBlock = 512;
        std::vector<QsoRecord> block(kBlock);
        for (std::size_t first = 0; first < count; first += kBlock) {
            const std::size_t n = std::min(kBlock, count - first);
            qsoFile->ReadAt(static_cast<std::int64_t>(first * sizeof(QsoRecord)), block.data(),
                            n * sizeof(QsoRecord));
            WriteQsos(w, problems, first, std::span(block).first(n), masters, station);
        }
        qsoFile->Close();
        result.qsoCount = count;
    }
    WriteFooter(w, format);
    if (file != nullptr) {
        w.Flush();
        file->Commit();
    } else {
        result.content = std::move(w.Out());
    }
    return result;
}

}  // namespace

AdifExport BuildAdifExport(std::span<const QsoRecord> qsos, std::span<const MasterRecord> masters,
                           const StationSettings& station, const Clock& clock, AdifFormat format) {
    AdifExport result;
    FieldWriter w(format, nullptr);
    WriteHeader(w, station, clock, format);
    w.Out().reserve(w.Out().size() + qsos.size() * (format == AdifFormat::Adi ? 420 : 900));
    Problems problems(result.problems);
    WriteQsos(w, problems, 0, qsos, masters, station);
    WriteFooter(w, format);
    result.qsoCount = qsos.size();
    result.content = std::move(w.Out());
    return result;
}

AdifExport ExportAdif(const LogPaths& log, const StationSettings& station, const Clock& clock,
                      AdifFormat format) {
    return ExportLog(log, station, clock, format, nullptr);
}

AdifExport ExportAdifToFile(const LogPaths& log, const StationSettings& station,
                            const Clock& clock, AdifFormat format, const std::string& path) {
    ExportFileWriter file(path);
    return ExportLog(log, station, clock, format, &file);
}

}  // namespace kestrel
