#pragma once
// Reading ADIF files as other loggers write them: ADI (tagged text) and ADX (XML). The reader
// knows nothing of Kestrel's log; it turns the bytes into records of named fields and says
// what it could not read. Outside files are untrusted, so every length and every tag is
// checked before it is used.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

enum class AdifFormat { Adi, Adx };

struct AdifField {
    std::string name;   // upper case; ADX application fields as APP_<PROGRAMID>_<FIELDNAME>
    std::string value;  // Windows-1252
};

// A field whose text held characters Windows-1252 has not, which became "?".
struct AdifChangedText {
    std::string name;      // as in AdifField
    std::string original;  // the text as the file has it, UTF-8
};

struct AdifRecord {
    std::size_t number = 0;  // 1-based position among the file's records
    std::vector<AdifField> fields;
    std::vector<AdifChangedText> changed;

    // The first field of that (upper-case) name; nullptr when the record has none.
    [[nodiscard]] const std::string* Find(std::string_view upperName) const;
    // Its value, or the empty text.
    [[nodiscard]] std::string_view Get(std::string_view upperName) const;
};

struct AdifDocument {
    AdifFormat format = AdifFormat::Adi;
    std::vector<AdifRecord> records;
    // What could not be read, one German sentence each (Windows-1252).
    std::vector<std::string> problems;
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

}  // namespace kestrel
