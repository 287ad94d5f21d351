#pragma once
// Reading ADIF files as other loggers write them: ADI (tagged text) and ADX (XML). The reader
// knows nothing of Kestrel's log; it turns the bytes into records of named fields and says
// what it could not read. Outside files are untrusted, so every length and every tag is
// checked before it is used.

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

enum class AdifFormat { Adi, Adx };

// A document's fields point into text the document keeps (see AdifDocument::text).
struct AdifField {
    std::string_view name;   // upper case; ADX application fields as APP_<PROGRAMID>_<FIELDNAME>
    std::string_view value;  // Windows-1252
};

// A field whose text held characters Windows-1252 has not, which became "?".
struct AdifChangedText {
    std::string name;      // as in AdifField
    std::string original;  // the text as the file has it, UTF-8
};

struct AdifRecord {
    std::size_t number = 0;  // 1-based position among the file's records
    std::size_t end = 0;     // the offset in the file just after the record
    std::span<const AdifField> fields;
    std::vector<AdifChangedText> changed;

    // The value of the first field of that (upper-case) name; nullptr when the record has none.
    [[nodiscard]] const std::string_view* Find(std::string_view upperName) const;
    // Its value, or the empty text.
    [[nodiscard]] std::string_view Get(std::string_view upperName) const;
};

// What a document's fields point into: the file's bytes, and the texts the reader had to make
// (upper-case names, text converted from UTF-8, XML with its references decoded).
class AdifText {
  public:
    explicit AdifText(std::string bytes) : source(std::move(bytes)) {}
    AdifText(const AdifText&) = delete;
    AdifText& operator=(const AdifText&) = delete;

    // The file's bytes; the reader puts a text it converts to Windows-1252 where the text
    // stood (it never grows), so a field's value may differ from the file there.
    std::string source;
    // Every field of every record, in file order; the records' spans point into it.
    std::vector<AdifField> fields;

    // A lasting copy of text.
    std::string_view Keep(std::string text) { return made_.emplace_back(std::move(text)); }
    // name in upper case (a to z as A to Z): name itself when it is, else kept once for all
    // fields of that name. name lies in source.
    std::string_view UpperName(std::string_view name);
    // A name the reader made, kept once for all fields of that name.
    std::string_view Name(const std::string& name);

  private:
    std::deque<std::string> made_;
    std::map<std::string, std::string, std::less<>> names_;
};

struct AdifDocument {
    AdifFormat format = AdifFormat::Adi;
    std::vector<AdifRecord> records;
    // What could not be read, one German sentence each (Windows-1252).
    std::vector<std::string> problems;
    // What the records' fields point into; copies of the document share it.
    std::shared_ptr<const AdifText> text;
};

// ADX when the content is XML (an XML declaration or an <ADX> element first), ADI otherwise.
AdifFormat DetectAdifFormat(std::string_view content);

// ADI: case-insensitive names, optional header up to <EOH>, <EOR> in any case, optional type
// indicators, lengths in bytes; UTF-8 when the whole file is valid UTF-8, else Windows-1252.
AdifDocument ParseAdi(std::string_view content);
// ADX: the RECORD elements below RECORDS; UTF-8.
AdifDocument ParseAdx(std::string_view content);
// By DetectAdifFormat. The document keeps a copy of content.
AdifDocument ParseAdif(std::string_view content);
// The same, taking the bytes over instead of copying them.
AdifDocument ParseAdifBytes(std::string content);

// Hands each record to take as soon as it is read, instead of keeping it: its fields point into
// the bytes and stay valid for the call. A record is dealt with while its bytes are still in
// the processor's cache, and a file of a whole log is never held as a million fields. take
// returns false to stop the reading. The result holds the format, the problems up to there
// and the bytes, but no records.
using AdifRecordTaker = std::function<bool(const AdifRecord& record)>;
AdifDocument ReadAdifRecords(std::string content, const AdifRecordTaker& take);

}  // namespace kestrel
