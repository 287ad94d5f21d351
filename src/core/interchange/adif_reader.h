#pragma once
// Reading ADIF files as other loggers write them: ADI (tagged text) and ADX (XML). The reader
// knows nothing of Kestrel's log; it turns the bytes into records of named fields and says
// what it could not read. Outside files are untrusted, so every length and every tag is
// checked before it is used.

#include <cstddef>
#include <cstdint>
#include <deque>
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
    std::span<const AdifField> fields;
    std::vector<AdifChangedText> changed;
    // For a sink that keeps the record: the text the reader read it from, which holds most of
    // its fields' names and values (the others are in memory of the reader's own, used again
    // for the next record); empty when not known.
    std::string_view source;

    // The value of the first field of that (upper-case) name; nullptr when the record has none.
    [[nodiscard]] const std::string_view* Find(std::string_view upperName) const;
    // Its value, or the empty text.
    [[nodiscard]] std::string_view Get(std::string_view upperName) const;
};

// The names and values of a document's fields and the field lists of its records, in blocks
// that never move: a file of a whole log has over a million fields, and a string or a list
// of their own each would cost more than reading the file.
class AdifText {
  public:
    AdifText() = default;
    // fieldBlock: how many fields the first block of them holds.
    explicit AdifText(std::size_t fieldBlock) : firstFieldBlock_(fieldBlock) {}
    AdifText(const AdifText&) = delete;
    AdifText& operator=(const AdifText&) = delete;

    // The file's bytes, when the document took them over; fields may point into them.
    std::string source;

    // A lasting copy of the bytes.
    std::string_view Keep(std::string_view bytes);
    // The same with a to z as A to Z.
    std::string_view KeepUpper(std::string_view bytes);
    // A lasting copy that Rewind keeps too, for the few names a reader reuses.
    std::string_view KeepName(std::string_view bytes);

    // Adds a field to the record being read.
    void AddField(std::string_view name, std::string_view value) {
        if (open_ == fieldRoom_) {
            NewFieldBlock();
        }
        fields_[open_++] = {name, value};
    }
    [[nodiscard]] std::size_t OpenFieldCount() const { return open_; }
    // Forgets the fields of the record being read.
    void DropOpenFields() { open_ = 0; }
    // The fields of the record being read, which is complete; the next field begins another.
    std::span<const AdifField> CloseRecord();
    // Forgets every field and text kept so far and reuses their room: for a reader that hands
    // on one record at a time.
    void Rewind();

  private:
    char* Room(std::size_t size);
    void NewFieldBlock();

    std::vector<std::unique_ptr<char[]>> blocks_;
    char* block_ = nullptr;  // the block texts go into, of kBlock bytes
    char* free_ = nullptr;
    std::size_t left_ = 0;

    std::deque<std::string> names_;

    // A document of a whole log has a million fields; a reader of single records needs the
    // room for one.
    std::size_t firstFieldBlock_ = std::size_t{1} << 16;
    std::vector<std::unique_ptr<AdifField[]>> fieldBlocks_;
    std::size_t fieldBlockSize_ = 0;  // of the last one
    AdifField* fields_ = nullptr;     // the open record's first field
    std::size_t open_ = 0;            // fields of the open record
    std::size_t fieldRoom_ = 0;       // fields that fit from fields_ on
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
// By DetectAdifFormat.
AdifDocument ParseAdif(std::string_view content);

// Takes the records of a file one at a time, as the reader completes them.
class AdifRecordSink {
  public:
    virtual ~AdifRecordSink() = default;
    // The record's fields are valid during this call only, but for the texts that lie in
    // record.source: those stay until Reusing is called for that text. False stops the reading.
    virtual bool Take(const AdifRecord& record) = 0;
    // The memory of text, which records taken before may point into (AdifRecord::source), is
    // used again or freed once this returns: a sink that kept such texts lets them go first.
    virtual void Reusing(std::string_view /*text*/) {}
    // Whether the sink can forget the records it took (StartOver).
    [[nodiscard]] virtual bool CanStartOver() const { return false; }
    // Forgets every record taken so far: the reader hands them on again from the first, read
    // as Windows-1252 after all (an ADI file read piece by piece as UTF-8 that turns out not to
    // be UTF-8 further on).
    virtual void StartOver() {}
};

// Reads content as ParseAdif does, handing each record to sink instead of keeping it: a file
// of a whole log then takes no more memory than its bytes and one record. The result holds
// the format and the problems (up to where the sink stopped), and no records.
AdifDocument ReadAdifRecords(std::string_view content, AdifRecordSink& sink);

// A file's bytes, as a reader asks for them piece by piece.
class AdifByteSource {
  public:
    virtual ~AdifByteSource() = default;
    // Reads up to size bytes from offset on into data and returns how many there were: 0 at
    // the end of the file. A failure throws.
    virtual std::size_t ReadAt(std::uint64_t offset, char* data, std::size_t size) = 0;
};

// The same from a file read piece by piece (pieceSize bytes; more only for a record that does
// not fit into one): a file of a whole log is never in memory as a whole, and the memory of
// one piece is used again for the next. An ADI file is UTF-8 only when all of it is: for a
// sink that can start over it is read as UTF-8 while its bytes so far are, and read again
// from the start should it turn out otherwise; for any other sink it is checked first.
AdifDocument ReadAdifRecords(AdifByteSource& source, AdifRecordSink& sink,
                             std::size_t pieceSize = std::size_t{1} << 20);

}  // namespace kestrel
