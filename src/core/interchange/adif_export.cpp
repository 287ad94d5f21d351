#include "core/interchange/adif_export.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <iterator>

#include "core/common/codepage.h"
#include "core/common/file_io.h"
#include "core/common/text.h"
#include "core/geo/locator.h"
#include "core/interchange/adif_fields.h"
#include "core/interchange/log_snapshot.h"
#include "core/store/journal.h"
#include "core/store/log_limits.h"
#include "core/store/qso_extras.h"
#include "core/store/record_file.h"

namespace kestrel {
namespace {

// What one byte of a Windows-1252 value becomes in the file: at most seven bytes.
struct ByteText {
    std::uint8_t size = 0;
    std::array<char, 7> bytes{};
};
struct ByteTable {
    std::array<ByteText, 256> text{};
    std::array<bool, 256> same{};  // the byte stays itself

    const ByteText& operator[](std::size_t b) const { return text[b]; }

    // Whether the whole value stays as it is, as nearly every value does.
    [[nodiscard]] bool Keeps(std::string_view value) const {
        return std::all_of(value.begin(), value.end(),
                           [this](char c) { return same[static_cast<unsigned char>(c)]; });
    }
};

// The table of a conversion that works byte by byte, made by that conversion itself, so the
// writer cannot differ from it.
template <typename Convert>
ByteTable MakeByteTable(Convert convert) {
    ByteTable table{};
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        const std::string text = convert(one);
        ByteText& t = table.text[static_cast<std::size_t>(b)];
        t.size = static_cast<std::uint8_t>(text.size());
        std::copy(text.begin(), text.end(), t.bytes.begin());
        table.same[static_cast<std::size_t>(b)] = text == one;
    }
    return table;
}

// ADI values and the plain ADX fields are ASCII.
const ByteTable& AsciiTable() {
    static const ByteTable table = MakeByteTable([](const std::string& b) { return AsciiOf(b); });
    return table;
}

// The same escaped for XML.
const ByteTable& XmlAsciiTable() {
    static const ByteTable table =
        MakeByteTable([](const std::string& b) { return EscapeMarkup(AsciiOf(b)); });
    return table;
}

// The international ADX fields are UTF-8. XML 1.0 allows no control characters, so they
// become blanks like in the ASCII fields.
const ByteTable& XmlUtf8Table() {
    static const ByteTable table = MakeByteTable([](std::string b) {
        if (static_cast<unsigned char>(b[0]) < 0x20 || b[0] == 0x7F) {
            b[0] = ' ';
        }
        return EscapeMarkup(Cp1252ToUtf8(b));
    });
    return table;
}

// Writes fields in the chosen format. Values arrive as Windows-1252. A whole log goes into
// one buffer, and an export of a full log writes about a million fields: each field is
// written straight into the buffer, its value converted byte by byte through a table.
class FieldWriter {
  public:
    // With a file, the buffer goes to it whenever a record ends past a chunk's size.
    FieldWriter(AdifFormat format, AtomicReplace* file)
        : format_(format),
          file_(file),
          ascii_(AsciiTable()),
          xmlAscii_(XmlAsciiTable()),
          xmlUtf8_(XmlUtf8Table()) {
        if (file_ != nullptr) {
            out_.resize(kChunk + 64 * 1024);
        }
    }

    void Field(std::string_view name, std::string_view value) {
        if (format_ == AdifFormat::Adi) {
            Adi(name, value);
        } else {
            Element(name, {}, value, xmlAscii_);
        }
    }

    // The ASCII field everywhere, and in ADX also its _INTL twin with the full text.
    void TextField(std::string_view name, std::string_view value) {
        Field(name, value);
        if (format_ == AdifFormat::Adx) {
            Element(name, "_INTL", value, xmlUtf8_);
        }
    }

    // APP_KESTREL_<name>; in ADX an APP element, as an international string when it is text.
    void App(std::string_view name, std::string_view value, bool text = false) {
        if (format_ == AdifFormat::Adi) {
            Adi(name, value, kAppPrefix);
            return;
        }
        char* p = Room(name.size() + value.size() * 7 + 64);
        p = Put(p, "<APP PROGRAMID=\"KESTREL\" FIELDNAME=\"");
        p = Put(p, name);
        p = Put(p, text ? "\" TYPE=\"I\">" : "\" TYPE=\"S\">");
        p = Convert(p, value, text ? xmlUtf8_ : xmlAscii_);
        p = Put(p, "</APP>\n");
        used_ = static_cast<std::size_t>(p - out_.data());
    }

    // Text as it stands.
    void Raw(std::string_view text) { used_ = static_cast<std::size_t>(Put(Room(text.size()), text) - out_.data()); }

    void BeginRecord() {
        if (format_ == AdifFormat::Adx) {
            Raw("<RECORD>\n");
        }
    }
    void EndRecord() {
        Raw(format_ == AdifFormat::Adi ? "<EOR>\r\n" : "</RECORD>\n");
        if (file_ != nullptr && used_ >= kChunk) {
            Flush();
        }
    }

    void Flush() {
        if (file_ != nullptr) {
            file_->Write(std::string_view(out_.data(), used_));
            used_ = 0;
        }
    }

    // Where a QSO's comment is put together, kept from QSO to QSO.
    std::string& CommentBuffer() { return comment_; }

    // Room for about this many more bytes, for an export held in memory.
    void Reserve(std::size_t bytes) { out_.reserve(used_ + bytes); }

    // The text written, for an export held in memory.
    std::string TakeContent() {
        out_.resize(used_);
        used_ = 0;
        return std::move(out_);
    }

  private:
    // A pointer to at least size bytes free at the end of the text (and some more, which a
    // table entry or a short copy may overwrite).
    char* Room(std::size_t size) {
        if (out_.size() - used_ < size + kSlack) {
            Grow(size);
        }
        return out_.data() + used_;
    }

    [[gnu::noinline]] void Grow(std::size_t size) {
        out_.resize(std::max(out_.size() + out_.size() / 2, used_ + size + kSlack + 4096));
    }

    // Copies text; short texts, as field names and values are, without a call.
    static char* Put(char* p, std::string_view text) {
        const std::size_t n = text.size();
        const char* s = text.data();
        if (n >= 8 && n <= 16) {
            std::memcpy(p, s, 8);
            std::memcpy(p + n - 8, s + n - 8, 8);
        } else if (n >= 4 && n < 8) {
            std::memcpy(p, s, 4);
            std::memcpy(p + n - 4, s + n - 4, 4);
        } else if (n < 4) {
            for (std::size_t i = 0; i < n; ++i) {
                p[i] = s[i];
            }
        } else {
            std::memcpy(p, s, n);
        }
        return p + n;
    }

    static char* Convert(char* p, std::string_view value, const ByteTable& table) {
        if (table.Keeps(value)) {
            return Put(p, value);
        }
        for (const char c : value) {
            const ByteText& t = table[static_cast<unsigned char>(c)];
            std::memcpy(p, t.bytes.data(), t.bytes.size());
            p += t.size;
        }
        return p;
    }

    // A length in decimal.
    static char* Decimal(char* p, std::size_t n) {
        if (n < 10) {
            *p++ = static_cast<char>('0' + n);
            return p;
        }
        if (n < 100) {
            *p++ = static_cast<char>('0' + n / 10);
            *p++ = static_cast<char>('0' + n % 10);
            return p;
        }
        return std::to_chars(p, p + 24, n).ptr;
    }

    // <NAME:LENGTH>VALUE and a blank.
    void Adi(std::string_view name, std::string_view value, std::string_view prefix = {}) {
        const bool same = ascii_.Keeps(value);
        std::size_t length = value.size();
        if (!same) {
            length = 0;
            for (const char c : value) {
                length += ascii_[static_cast<unsigned char>(c)].size;
            }
        }
        char* p = Room(prefix.size() + name.size() + length + 32);
        *p++ = '<';
        p = Put(p, prefix);
        p = Put(p, name);
        *p++ = ':';
        p = Decimal(p, length);
        *p++ = '>';
        if (same) {
            p = Put(p, value);
        } else {
            for (const char c : value) {
                const ByteText& t = ascii_[static_cast<unsigned char>(c)];
                std::memcpy(p, t.bytes.data(), t.bytes.size());
                p += t.size;
            }
        }
        *p++ = ' ';
        used_ = static_cast<std::size_t>(p - out_.data());
    }

    // <NAMEsuffix>VALUE</NAMEsuffix> and a line end.
    void Element(std::string_view name, std::string_view suffix, std::string_view value,
                 const ByteTable& table) {
        char* p = Room(2 * (name.size() + suffix.size()) + value.size() * 7 + 8);
        *p++ = '<';
        p = Put(p, name);
        p = Put(p, suffix);
        *p++ = '>';
        p = Convert(p, value, table);
        *p++ = '<';
        *p++ = '/';
        p = Put(p, name);
        p = Put(p, suffix);
        *p++ = '>';
        *p++ = '\n';
        used_ = static_cast<std::size_t>(p - out_.data());
    }

    static constexpr std::size_t kSlack = 32;

    // Small enough to stay in the processor's cache between filling and writing.
    static constexpr std::size_t kChunk = 256 * 1024;

    AdifFormat format_;
    AtomicReplace* file_;
    const ByteTable& ascii_;
    const ByteTable& xmlAscii_;
    const ByteTable& xmlUtf8_;
    std::string out_;        // its size is the room; the first used_ bytes are written
    std::size_t used_ = 0;
    std::string comment_;
};

std::string Timestamp(const Clock& clock, std::int32_t utc) {
    const CivilDate d = ValueToDate(clock.GetDate(utc));
    const TimeOfDay t = ValueToTime(clock.GetTime(utc));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d %02d%02d%02d", d.year, d.month, d.day, t.hour,
                  t.minute, t.second);
    return buf;
}

// Remark and info text in one; into a buffer kept from QSO to QSO.
std::string_view Comment(const QsoRecord& q, std::string& comment) {
    comment.assign(q.bemerkung.View());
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
    // Appended, not literal + temporary: GCC 12 at -O3 takes that for an overlapping copy.
    std::string quoted(1, '\'');
    quoted += Cp1252ToUtf8(cp1252);
    quoted += '\'';
    return quoted;
}

// A short text made on the stack.
template <std::size_t N>
struct ShortText {
    std::array<char, N> chars{};
    std::size_t size = 0;
    [[nodiscard]] std::string_view View() const { return {chars.data(), size}; }
};

// As AdifDateOf and AdifTimeOf, without a string per QSO.
std::optional<ShortText<8>> AdifDate(std::string_view datum) {
    if (!ParseDatum(datum)) {
        return std::nullopt;
    }
    ShortText<8> out;
    for (const std::size_t from : {6, 7, 8, 9, 3, 4, 0, 1}) {
        out.chars[out.size++] = datum[from];
    }
    return out;
}

std::optional<ShortText<4>> AdifTime(std::string_view time) {
    if (!IsWellFormedTime(time)) {
        return std::nullopt;
    }
    ShortText<4> out;
    for (const std::size_t from : {0, 1, 3, 4}) {
        out.chars[out.size++] = time[from];
    }
    return out;
}

ShortText<8> Number(std::uint16_t n) {
    ShortText<8> out;
    out.size = static_cast<std::size_t>(std::to_chars(out.chars.data(), out.chars.data() + 8, n).ptr -
                                        out.chars.data());
    return out;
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

// QSO_DATE, TIME_ON and TIME_OFF; a text that is no date or time is left out and reported.
void WriteDateAndTimes(FieldWriter& w, Problems& problems, std::size_t number,
                       const QsoRecord& q) {
    if (const auto date = AdifDate(q.datum.View())) {
        w.Field("QSO_DATE", date->View());
    } else {
        problems.Add(number, "Datum " + Shown(q.datum.View()) +
                                 " ist kein gültiges Datum; QSO_DATE fehlt in der Ausgabe.");
    }
    if (const auto time = AdifTime(q.startTime.View())) {
        w.Field("TIME_ON", time->View());
    } else {
        problems.Add(number, "Startzeit " + Shown(q.startTime.View()) +
                                 " ist keine gültige Uhrzeit; TIME_ON fehlt in der Ausgabe.");
    }
    if (const auto time = AdifTime(q.endTime.View())) {
        w.Field("TIME_OFF", time->View());
    } else if (!q.endTime.Empty()) {
        problems.Add(number, "Endzeit " + Shown(q.endTime.View()) +
                                 " ist keine gültige Uhrzeit; TIME_OFF fehlt in der Ausgabe.");
    }
}

// BAND, MODE and SUBMODE; a digital contact keeps the exact mode kept beside the log.
void WriteBandAndMode(FieldWriter& w, Problems& problems, std::size_t number, const QsoRecord& q,
                      const QsoExtras* extras) {
    if (const auto band = AdifBandOf(q.band.View())) {
        w.Field("BAND", *band);
    } else {
        problems.Add(number, "Band " + Shown(q.band.View()) +
                                 " ist kein Band von Kestrel; BAND fehlt in der Ausgabe.");
    }
    const std::string exactMode = extras != nullptr ? extras->Get("MODE") : std::string();
    if (!exactMode.empty() && q.mode.View() == "Digi") {
        // A digital contact from WSJT-X keeps its exact mode beside the log (FT8, MFSK/Q65).
        w.Field("MODE", exactMode);
        if (const std::string submode = extras->Get("SUBMODE"); !submode.empty()) {
            w.Field("SUBMODE", submode);
        }
    } else if (const auto mode = AdifModeOf(q.mode.View())) {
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
}

// NAME, QTH, DARC_DOK and the YL mark of the QSO's master record.
void WriteMasterData(FieldWriter& w, Problems& problems, std::size_t number, const QsoRecord& q,
                     const MasterRecord* master) {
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
}

// A contest's numbers kept beside the log (the input line's "*" entry and the number sent), or
// what the other station sent taken from the info text.
void WriteContestNumbers(FieldWriter& w, const QsoRecord& q, const QsoExtras* extras) {
    const auto kept = [extras](const char* key) -> std::string_view {
        if (extras == nullptr) {
            return {};
        }
        const auto it = extras->fields.find(key);
        return it == extras->fields.end() ? std::string_view() : std::string_view(it->second);
    };
    if (!kept("STX").empty()) {
        w.Field("STX", kept("STX"));
    }
    if (!kept("SRX").empty() || !kept("SRX_STRING").empty()) {
        if (!kept("SRX").empty()) {
            w.Field("SRX", kept("SRX"));
        }
        if (!kept("SRX_STRING").empty()) {
            w.Field("SRX_STRING", kept("SRX_STRING"));
        }
    } else if (!q.infoText.Empty()) {
        // The "<" text is what the other station sent in a contest (its number or exchange);
        // contest programs take it from this field, not from a comment.
        w.Field("SRX_STRING", q.infoText.View());
        // A number alone is the received serial, which most contest programs read from SRX.
        const std::string_view info = q.infoText.View();
        if (std::all_of(info.begin(), info.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            w.Field("SRX", info);
        }
    }
}

void WriteQso(FieldWriter& w, Problems& problems, std::size_t number, const QsoRecord& q,
              const MasterRecord* master, const StationSettings& station,
              const QsoExtras* extras) {
    w.BeginRecord();
    w.Field("CALL", q.call.View());
    WriteDateAndTimes(w, problems, number, q);
    WriteBandAndMode(w, problems, number, q, extras);
    if (!q.rstSent.Empty()) {
        w.Field("RST_SENT", q.rstSent.View());
    }
    if (!q.rstReceived.Empty()) {
        w.Field("RST_RCVD", q.rstReceived.View());
    }
    Locator(w, "GRIDSQUARE", "LOCATOR", q.locator.View());
    Locator(w, "MY_GRIDSQUARE", "MY_LOCATOR", q.ownLocator.View());
    if (q.qrb.Get() != 0) {
        w.Field("DISTANCE", Number(q.qrb.Get()).View());
    }
    // Always written: it also tells the importer that a missing DISTANCE means 0 km.
    w.App("BEARING", Number(q.winkel.Get()).View());
    WriteMasterData(w, problems, number, q, master);
    if (!station.myCall.empty()) {
        w.Field("STATION_CALLSIGN", station.myCall);
    }
    if (!station.myDok.empty()) {
        w.Field("MY_DARC_DOK", station.myDok);
    }
    w.Field("QSL_SENT", q.qslAn.Get() ? "Y" : "N");
    w.Field("QSL_RCVD", q.qslAb.Get() ? "Y" : "N");
    const std::string_view comment = Comment(q, w.CommentBuffer());
    if (!comment.empty()) {
        w.TextField("COMMENT", comment);
        // Remark and info text separately, so that they come back where they were.
        w.App("REMARK", q.bemerkung.View(), true);
        w.App("INFO", q.infoText.View(), true);
    }
    WriteContestNumbers(w, q, extras);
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
        w.Raw("Kestrel ADIF-Export\r\n");
        w.Field("ADIF_VER", kAdifVersion);
        w.Field("CREATED_TIMESTAMP", created);
        w.Field("PROGRAMID", kProgramId);
        w.Field("PROGRAMVERSION", kProgramVersion);
        w.Raw("<EOH>\r\n");
    } else {
        w.Raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ADX>\n<HEADER>\n");
        w.Field("ADIF_VER", kAdifVersion);
        w.Field("CREATED_TIMESTAMP", created);
        w.Field("PROGRAMID", kProgramId);
        w.Field("PROGRAMVERSION", kProgramVersion);
        w.Raw("</HEADER>\n<RECORDS>\n");
    }
}

void WriteFooter(FieldWriter& w, AdifFormat format) {
    if (format == AdifFormat::Adx) {
        w.Raw("</RECORDS>\n</ADX>\n");
    }
}

// QSOs numbered from first + 1; each one's master record is masters[qso.masterIndex].
// extras: the file beside the log, when the QSOs are the log's own from record number first on.
void WriteQsos(FieldWriter& w, Problems& problems, std::size_t first,
               std::span<const QsoRecord> qsos, std::span<const MasterRecord> masters,
               const StationSettings& station, const QsoExtrasTable* extras) {
    for (std::size_t i = 0; i < qsos.size(); ++i) {
        const QsoRecord& q = qsos[i];
        const std::int32_t m = q.masterIndex.Get();
        const MasterRecord* master =
            m >= 0 && static_cast<std::size_t>(m) < masters.size() ? &masters[m] : nullptr;
        const QsoExtras* found =
            extras != nullptr ? extras->Find(static_cast<std::int32_t>(first + i), q) : nullptr;
        WriteQso(w, problems, first + i + 1, q, master, station, found);
    }
}

// The whole log, read a block of QSOs at a time; into the result's content, or with a file
// straight into that.
AdifExport ExportLog(const LogPaths& log, const StationSettings& station, const Clock& clock,
                     AdifFormat format, AtomicReplace* file) {
    AdifExport result;
    const std::vector<MasterRecord> masters = ReadAllMasters(log);
    const QsoExtrasTable extras = QsoExtrasTable::Read(log);
    FieldWriter w(format, file);
    WriteHeader(w, station, clock, format);
    Problems problems(result.problems);
    if (auto qsoFile = RecordFile::OpenExisting(log.logPath, false)) {
        const std::int64_t records =
            CommittedCount(log, LogFile::Qso, qsoFile->Count(sizeof(QsoRecord)));
        // A file bigger than any log is refused before a byte of it is exported.
        RefuseOversizedFile(log.logPath, records, false);
        const auto count = static_cast<std::size_t>(records);
        if (file == nullptr) {
            w.Reserve(count * (format == AdifFormat::Adi ? 420 : 900));
        }
        constexpr std::size_t kBlock = 512;
        std::vector<QsoRecord> block(kBlock);
        for (std::size_t first = 0; first < count; first += kBlock) {
            const std::size_t n = std::min(kBlock, count - first);
            qsoFile->ReadAt(static_cast<std::int64_t>(first * sizeof(QsoRecord)), block.data(),
                            n * sizeof(QsoRecord));
            WriteQsos(w, problems, first, std::span(block).first(n), masters, station, &extras);
        }
        qsoFile->Close();
        result.qsoCount = count;
    }
    WriteFooter(w, format);
    if (file != nullptr) {
        w.Flush();
        file->Commit();
    } else {
        result.content = w.TakeContent();
    }
    return result;
}

}  // namespace

AdifExport BuildAdifExport(std::span<const QsoRecord> qsos, std::span<const MasterRecord> masters,
                           const StationSettings& station, const Clock& clock, AdifFormat format) {
    AdifExport result;
    FieldWriter w(format, nullptr);
    WriteHeader(w, station, clock, format);
    w.Reserve(qsos.size() * (format == AdifFormat::Adi ? 420 : 900));
    Problems problems(result.problems);
    WriteQsos(w, problems, 0, qsos, masters, station, nullptr);
    WriteFooter(w, format);
    result.qsoCount = qsos.size();
    result.content = w.TakeContent();
    return result;
}

AdifExport ExportAdif(const LogPaths& log, const StationSettings& station, const Clock& clock,
                      AdifFormat format) {
    return ExportLog(log, station, clock, format, nullptr);
}

AdifExport ExportAdifToFile(const LogPaths& log, const StationSettings& station,
                            const Clock& clock, AdifFormat format, const std::string& path) {
    AtomicReplace file(path);
    return ExportLog(log, station, clock, format, &file);
}

}  // namespace kestrel
