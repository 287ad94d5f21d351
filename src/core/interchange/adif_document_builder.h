#pragma once
// What the ADI and the ADX reader share: the document they fill, record by record, from the
// bytes of one file held whole in memory.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/interchange/adif_reader.h"

namespace kestrel::adif_detail {

class DocumentBuilder {
  public:
    // take: hands each record on as it is complete instead of keeping it (ReadAdifRecords).
    DocumentBuilder(std::string bytes, AdifFormat format, const AdifRecordTaker* take);

    // The file's bytes after a byte order mark, which the fields point into.
    [[nodiscard]] std::string_view Bytes() const { return bytes_; }
    [[nodiscard]] AdifText& Text() { return *text_; }

    // A field of the record being read; name and value lie in Bytes() or were kept by Text().
    void AddField(std::string_view name, std::string_view value);
    [[nodiscard]] bool HasOpenFields() const { return text_->fields.size() > open_; }
    // Forgets the fields of the record being read, and its changed texts.
    void DropOpenFields();
    // The record being read is complete; end: where in Bytes() it ends.
    void CloseRecord(std::size_t end);
    // The taker wants no more records.
    [[nodiscard]] bool Stopped() const { return stopped_; }

    // A text of the record being read in Windows-1252. utf8: the text is UTF-8 (else it is
    // Windows-1252 already); a text that loses characters on the way is noted with its
    // original. lasting: text lies in Bytes() or was kept.
    std::string_view Value(std::string_view name, std::string_view text, bool utf8, bool lasting);

    // What could not be read: one German sentence, UTF-8.
    void Problem(const std::string& utf8);

    AdifDocument Finish();

  private:
    struct Span {
        std::size_t first;
        std::size_t count;
    };
    const AdifRecordTaker* take_;
    bool stopped_ = false;
    std::shared_ptr<AdifText> text_;
    std::string_view bytes_;
    std::size_t bomSize_ = 0;
    AdifDocument doc_;
    std::vector<Span> spans_;  // of the records, in doc_.records' order
    std::size_t open_ = 0;     // the open record's first field
    std::size_t count_ = 0;    // records read
    AdifRecord record_;        // the one handed to take_
    std::vector<AdifChangedText> changed_;
    std::string converted_;  // reused for each text converted
};

// A bit of an outside file for a message: short and printable, in quotes.
std::string Quoted(std::string_view text);

// The readers of the two formats; take as for DocumentBuilder.
AdifDocument ReadAdi(std::string bytes, const AdifRecordTaker* take);
AdifDocument ReadAdx(std::string bytes, const AdifRecordTaker* take);

}  // namespace kestrel::adif_detail
