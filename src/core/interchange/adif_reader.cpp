#include "core/interchange/adif_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <limits>
#include <memory>

#include "core/common/codepage.h"
#include "core/common/text.h"
#include "core/interchange/adif_fields.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace kestrel {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::string_view WithoutBom(std::string_view content) {
    if (content.starts_with(kBom)) {
        content.remove_prefix(kBom.size());
    }
    return content;
}

std::string Quoted(std::string_view text) {
    // Problem messages quote bits of an outside file: keep them short and printable.
    // Appended, not literal + temporary: GCC 12 at -O3 takes that for an overlapping copy.
    std::string quoted(1, '\'');
    quoted += AsciiOf(text.substr(0, 40));
    quoted += '\'';
    return quoted;
}

// A byte of an ADI field name: 1 for a name character, 3 for a lower-case letter, 0 else.
constexpr std::array<std::uint8_t, 256> kNameBits = [] {
    std::array<std::uint8_t, 256> table{};
    for (int c = 0; c < 256; ++c) {
        if (c >= 'a' && c <= 'z') {
            table[static_cast<std::size_t>(c)] = 3;
        } else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
                   c == '.') {
            table[static_cast<std::size_t>(c)] = 1;
        }
    }
    return table;
}();

// The bytes an ADI tag may hold between "<" and ">": name characters, ":" and the type.
constexpr std::array<bool, 256> kTagBytes = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c) {
        table[static_cast<std::size_t>(c)] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                             (c >= '0' && c <= '9') || c == '_' || c == '-' ||
                                             c == '.' || c == ':';
    }
    return table;
}();

// The next "<" from pos on, or npos. In a file as programs write it the next tag is a
// byte or two away, nearer than a library call pays for.
std::size_t NextTag(std::string_view text, std::size_t pos) {
    const std::size_t near = std::min(text.size(), pos + 8);
    for (std::size_t p = pos; p < near; ++p) {
        if (text[p] == '<') {
            return p;
        }
    }
    return near == text.size() ? std::string_view::npos : text.find('<', near);
}

// The decimal digits of an ADI length, as std::from_chars reads them whole; false for any
// other text, and for a number beyond size_t.
bool ParseLength(std::string_view digits, std::size_t& length) {
    if (digits.empty()) {
        return false;
    }
    std::size_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return false;
        }
        const auto digit = static_cast<std::size_t>(c - '0');
        if (value > (std::numeric_limits<std::size_t>::max() - digit) / 10) {
            return false;
        }
        value = value * 10 + digit;
    }
    length = value;
    return true;
}

// Converts the UTF-8 texts of one document through buffers kept from field to field.
class Utf8Fields {
  public:
    explicit Utf8Fields(AdifText& text) : text_(text) {}

    // The field's text in Windows-1252; a text that loses characters on the way is noted with
    // its original among the record's changed texts.
    // lasting: utf8 stays valid for as long as the field is used.
    // ascii: utf8 is known to be ASCII only.
    std::string_view Keep(std::vector<AdifChangedText>& changed, std::string_view name,
                          std::string_view utf8, bool lasting, bool ascii = false) {
        if (ascii || IsAsciiOnly(utf8)) {
            return lasting ? utf8 : text_.Keep(utf8);
        }
        return Convert(changed, name, utf8);
    }

    // Whether a text beyond ASCII was converted.
    [[nodiscard]] bool Converted() const { return converted_; }

  private:
    // Out of line: most texts are ASCII, and Keep stays small enough to go where it is called.
    [[gnu::noinline]] std::string_view Convert(std::vector<AdifChangedText>& changed,
                                               std::string_view name, std::string_view utf8) {
        converted_ = true;
        cp1252_.clear();
        if (!AppendCp1252FromUtf8Exactly(cp1252_, utf8)) {
            changed.push_back({std::string(name), std::string(utf8)});
        }
        return text_.Keep(cp1252_);
    }

    AdifText& text_;
    std::string cp1252_;
    bool converted_ = false;
};

// A field name in upper case: the name itself when it is lasting and upper case already.
// upper: the name is known to hold no a to z.
std::string_view UpperName(AdifText& text, std::string_view name, bool lasting,
                           bool upper = false) {
    if (lasting && (upper || std::none_of(name.begin(), name.end(),
                                          [](char c) { return c >= 'a' && c <= 'z'; }))) {
        return name;
    }
    return text.KeepUpper(name);
}

}  // namespace

std::string_view AdifText::Keep(std::string_view bytes) {
    if (bytes.empty()) {
        return {};
    }
    char* at = Room(bytes.size());
    std::memcpy(at, bytes.data(), bytes.size());
    return {at, bytes.size()};
}

std::string_view AdifText::KeepUpper(std::string_view bytes) {
    if (bytes.empty()) {
        return {};
    }
    char* at = Room(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        at[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return {at, bytes.size()};
}

namespace {
constexpr std::size_t kTextBlock = 1 << 20;
}  // namespace

std::string_view AdifText::KeepName(std::string_view bytes) {
    return names_.emplace_back(bytes);
}

char* AdifText::Room(std::size_t size) {
    if (size > left_) {
        if (size > kTextBlock / 4) {
            // A long text gets a block of its own, so the current block stays in use.
            return blocks_.emplace_back(std::make_unique_for_overwrite<char[]>(size)).get();
        }
        block_ = free_ =
            blocks_.emplace_back(std::make_unique_for_overwrite<char[]>(kTextBlock)).get();
        left_ = kTextBlock;
    }
    char* at = free_;
    free_ += size;
    left_ -= size;
    return at;
}

void AdifText::NewFieldBlock() {
    // A record's fields stay together: the open record moves to the new block.
    const std::size_t size = std::max(firstFieldBlock_, open_ * 2);
    auto block = std::make_unique<AdifField[]>(size);
    std::copy(fields_, fields_ + open_, block.get());
    fields_ = fieldBlocks_.emplace_back(std::move(block)).get();
    fieldBlockSize_ = size;
    fieldRoom_ = size;
}

void AdifText::Rewind() {
    open_ = 0;
    if (!fieldBlocks_.empty()) {
        // The last block, the only one a reader of single records ever fills.
        std::swap(fieldBlocks_.front(), fieldBlocks_.back());
        fieldBlocks_.resize(1);
        fields_ = fieldBlocks_.front().get();
        fieldRoom_ = fieldBlockSize_;
    }
    if (block_ != nullptr) {
        const auto current = std::find_if(blocks_.begin(), blocks_.end(),
                                          [this](const auto& b) { return b.get() == block_; });
        std::swap(blocks_.front(), *current);
        blocks_.resize(1);
        free_ = block_;
        left_ = kTextBlock;
    } else {
        blocks_.clear();
    }
}

std::span<const AdifField> AdifText::CloseRecord() {
    const std::span<const AdifField> record(fields_, open_);
    fields_ += open_;
    fieldRoom_ -= open_;
    open_ = 0;
    return record;
}

const std::string_view* AdifRecord::Find(std::string_view upperName) const {
    for (const AdifField& f : fields) {
        if (f.name == upperName) {
            return &f.value;
        }
    }
    return nullptr;
}

std::string_view AdifRecord::Get(std::string_view upperName) const {
    const std::string_view* v = Find(upperName);
    return v != nullptr ? *v : std::string_view();
}

AdifFormat DetectAdifFormat(std::string_view content) {
    const std::string_view c = TrimAscii(WithoutBom(content));
    const std::string head = UpperCaseAscii(c.substr(0, 5));
    return head.starts_with("<?XML") || head.starts_with("<ADX") ? AdifFormat::Adx
                                                                 : AdifFormat::Adi;
}

// Fields of one record, as a first guess: a record of more gets a bigger block.
constexpr std::size_t kRecordFields = 256;

AdifDocument ParseAdif(std::string_view content) {
    return DetectAdifFormat(content) == AdifFormat::Adx ? ParseAdx(content) : ParseAdi(content);
}

// ---------------------------------------------------------------------------------------------
// ADI

namespace {

// Where a reader puts its complete records: into the document, or one at a time to a sink.
class RecordOut {
  public:
    RecordOut(AdifDocument& doc, AdifText& store, AdifRecordSink* sink)
        : doc_(doc), store_(store), sink_(sink) {}

    // The record whose fields the store holds open is complete; false: stop reading.
    bool Close(std::vector<AdifChangedText>& changed) {
        ++count_;
        if (sink_ == nullptr) {
            AdifRecord& record = doc_.records.emplace_back();
            record.number = count_;
            record.fields = store_.CloseRecord();
            record.changed = std::move(changed);
            changed = {};
            return true;
        }
        record_.number = count_;
        record_.fields = store_.CloseRecord();
        record_.changed.swap(changed);
        changed.clear();
        const bool go = sink_->Take(record_);
        store_.Rewind();
        return go;
    }

    // Counts from the first record again.
    void StartOver() { count_ = 0; }
    // The text the records come from from here on.
    void SetSource(std::string_view text) { record_.source = text; }

  private:
    AdifDocument& doc_;
    AdifText& store_;
    AdifRecordSink* sink_;
    std::size_t count_ = 0;
    AdifRecord record_;
};

// Reads ADI text into out, and the problems into doc, from one piece of a file after another
// when the file is read piece by piece.
class AdiReader {
  public:
    // lasting: the text given to Run stays as long as the fields are used. utf8: the whole
    // file is UTF-8 and not plain ASCII (see ReadAdi).
    AdiReader(AdifDocument& doc, AdifText& store, RecordOut& out, bool lasting, bool utf8)
        : doc_(doc), store_(store), out_(out), converter_(store), lasting_(lasting), utf8_(utf8) {
        doc.format = AdifFormat::Adi;
    }

    // Reads text, which follows on what the last call was given from its answer on. final:
    // the file ends with text. Returns npos when the reading is done, else where the record
    // begins that text does not hold completely: the next call starts there, with more.
    std::size_t Run(std::string_view text, bool final) {
        out_.SetSource(text);
        std::size_t pos = 0;
        // Where the open record began, and the problems up to there: a record cut off by the
        // end of the piece is read again as a whole.
        std::size_t recordStart = 0;
        std::size_t problemsBefore = doc_.problems.size();
        const auto again = [&] {
            doc_.problems.resize(problemsBefore);
            store_.DropOpenFields();
            changed_.clear();
            return recordStart;
        };
        bool stopped = false;
        while (true) {
            const std::size_t lt = NextTag(text, pos);
            if (lt == std::string_view::npos) {
                if (!final) {
                    return again();
                }
                break;
            }
            // A tag is "<NAME>" or "<NAME:LENGTH>" or "<NAME:LENGTH:TYPE>"; anything else
            // between fields is free text, which ADIF allows and we skip. Tags longer than 256
            // characters are no tags.
            const std::size_t tagEnd = std::min(text.size(), lt + 258);
            std::size_t p = lt + 1;
            // The name up to the first colon, then the rest of the tag.
            std::uint8_t seen = 0;
            while (p < tagEnd) {
                const std::uint8_t bits = kNameBits[static_cast<unsigned char>(text[p])];
                if (bits == 0) {
                    break;
                }
                seen |= bits;
                ++p;
            }
            const bool lower = (seen & 2) != 0;
            std::size_t colon = std::string_view::npos;      // from lt + 1
            std::size_t lengthEnd = std::string_view::npos;  // the colon before a type, if any
            if (p < tagEnd && text[p] == ':') {
                colon = p - lt - 1;
                ++p;
                while (p < tagEnd && kTagBytes[static_cast<unsigned char>(text[p])]) {
                    if (text[p] == ':' && lengthEnd == std::string_view::npos) {
                        lengthEnd = p;
                    }
                    ++p;
                }
            }
            if (p >= text.size() && !final) {
                return again();
            }
            if (p >= text.size() || text[p] != '>') {
                pos = lt + 1;
                continue;
            }
            const std::string_view tag = text.substr(lt + 1, p - lt - 1);
            const std::size_t dataStart = p + 1;
            const std::string_view rawName = tag.substr(0, colon);
            if (colon == std::string_view::npos) {
                if (EqualsIgnoreCaseAscii(rawName, "EOH")) {
                    // Whatever came before was the header.
                    store_.DropOpenFields();
                    changed_.clear();
                } else if (EqualsIgnoreCaseAscii(rawName, "EOR") && !out_.Close(changed_)) {
                    stopped = true;
                    break;
                }
                pos = dataStart;
                if (store_.OpenFieldCount() == 0) {
                    recordStart = pos;
                    problemsBefore = doc_.problems.size();
                }
                continue;
            }
            const std::size_t lengthStart = lt + 1 + colon + 1;
            const std::string_view lengthText = text.substr(
                lengthStart, (lengthEnd == std::string_view::npos ? p : lengthEnd) - lengthStart);
            std::size_t length = 0;
            if (rawName.empty() || !ParseLength(lengthText, length)) {
                doc_.problems.push_back("Unlesbare Feldangabe " +
                                        Quoted(text.substr(lt, p - lt + 1)) +
                                        " wird übersprungen.");
                pos = dataStart;
                continue;
            }
            if (length > text.size() - dataStart) {
                if (!final) {
                    return again();
                }
                doc_.problems.push_back("Feld " + Quoted(UpperCaseAscii(rawName)) +
                                        ": die Länge " + std::to_string(length) +
                                        " reicht über das Dateiende; der Rest der Datei wird "
                                        "nicht gelesen.");
                break;
            }
            const std::string_view raw = text.substr(dataStart, length);
            const std::string_view name =
                lasting_ && !lower ? rawName : store_.KeepUpper(rawName);
            const std::string_view value = utf8_     ? converter_.Keep(changed_, name, raw, lasting_)
                                           : lasting_ ? raw
                                                      : store_.Keep(raw);
            store_.AddField(name, value);
            pos = dataStart + length;
        }
        if (!stopped && store_.OpenFieldCount() > 0) {
            doc_.problems.push_back(
                "Die Felder nach dem letzten <EOR> bilden keinen vollständigen Datensatz und "
                "werden nicht übernommen.");
            store_.DropOpenFields();
        }
        for (std::string& p : doc_.problems) {
            p = Cp1252FromUtf8(p);
        }
        return std::string_view::npos;
    }

    // Whether texts are read as UTF-8, and whether one beyond ASCII was read so.
    [[nodiscard]] bool Utf8() const { return utf8_; }
    [[nodiscard]] bool ConvertedAny() const { return converter_.Converted(); }
    // How texts are read from here on.
    void SetUtf8(bool utf8) { utf8_ = utf8; }

  private:
    AdifDocument& doc_;
    AdifText& store_;
    RecordOut& out_;
    Utf8Fields converter_;
    std::vector<AdifChangedText> changed_;  // of the record being read
    bool lasting_;
    bool utf8_;
};

// Reads the whole of content into out, and the problems into doc; lasting: content stays as
// long as the fields are used.
void ReadAdi(AdifDocument& doc, AdifText& store, RecordOut& out, std::string_view content,
             bool lasting) {
    const std::string_view text = WithoutBom(content);
    // A file that is valid UTF-8 was written as UTF-8 (plain ASCII reads the same either way);
    // Windows-1252 text with umlauts is practically never valid UTF-8.
    // Plain ASCII, as files of most programs are, needs no conversion at all.
    const bool ascii = IsAsciiOnly(text);
    const bool utf8 = !ascii && IsValidUtf8(text);
    AdiReader(doc, store, out, lasting, utf8).Run(text, true);
}

}  // namespace

AdifDocument ParseAdi(std::string_view content) {
    AdifDocument doc;
    auto store = std::make_shared<AdifText>();
    RecordOut out(doc, *store, nullptr);
    ReadAdi(doc, *store, out, content, false);
    doc.text = std::move(store);
    return doc;
}

// ---------------------------------------------------------------------------------------------
// ADX

namespace {

// A tag as the file writes it: names in their own letter case, attribute values undecoded.
// One is reused for every tag of a document.
struct XmlTag {
    enum Kind { Open, Close, Empty } kind = Open;
    std::string_view name;
    std::vector<std::pair<std::string_view, std::string_view>> attributes;
    bool upper = false;  // the name is known to hold no a to z
};

// Character references and the five predefined entities; anything else stays as written.
void AppendDecoded(std::string& out, std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '&') {
            const std::size_t amp = text.find('&', i);
            const std::size_t end = amp == std::string_view::npos ? text.size() : amp;
            out.append(text.substr(i, end - i));
            i = end;
            continue;
        }
        const std::size_t semi = text.find(';', i);
        if (semi == std::string_view::npos || semi - i > 12) {
            out.push_back(text[i++]);
            continue;
        }
        const std::string_view entity = text.substr(i + 1, semi - i - 1);
        if (entity == "amp") {
            out.push_back('&');
        } else if (entity == "lt") {
            out.push_back('<');
        } else if (entity == "gt") {
            out.push_back('>');
        } else if (entity == "quot") {
            out.push_back('"');
        } else if (entity == "apos") {
            out.push_back('\'');
        } else if (entity.size() >= 2 && entity[0] == '#') {
            const bool hex = entity[1] == 'x' || entity[1] == 'X';
            const std::string_view digits = entity.substr(hex ? 2 : 1);
            std::uint32_t cp = 0;
            const auto [end, ec] =
                std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
            if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() ||
                cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
                out.append(text.substr(i, semi - i + 1));
            } else {
                AppendUtf8(out, static_cast<char32_t>(cp));
            }
        } else {
            out.append(text.substr(i, semi - i + 1));
        }
        i = semi + 1;
    }
}

char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The bytes of text from `from` on, size of them, both known to lie within it: substr would
// check them once more, in the loops that take every tag and text of a file.
std::string_view Within(std::string_view text, std::size_t from, std::size_t size) {
    return {text.data() + from, size};
}

// Element names compare in any letter case (as EqualsIgnoreCaseAscii does).
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && UpperAscii(a[i]) != UpperAscii(b[i])) {
            return false;
        }
    }
    return true;
}

bool IsXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Parses the inside of "<...>" (without the brackets). False when it is no tag.
bool ParseTag(std::string_view inside, XmlTag& tag) {
    tag.kind = XmlTag::Open;
    tag.attributes.clear();
    tag.upper = false;
    if (inside.starts_with("/")) {
        tag.kind = XmlTag::Close;
        inside.remove_prefix(1);
    } else if (inside.ends_with("/")) {
        tag.kind = XmlTag::Empty;
        inside.remove_suffix(1);
    }
    std::size_t i = 0;
    while (i < inside.size() && !IsXmlSpace(inside[i])) {
        ++i;
    }
    tag.name = inside.substr(0, i);
    if (tag.name.empty()) {
        return false;
    }
    while (i < inside.size()) {
        while (i < inside.size() && IsXmlSpace(inside[i])) {
            ++i;
        }
        const std::size_t nameStart = i;
        while (i < inside.size() && inside[i] != '=' && !IsXmlSpace(inside[i])) {
            ++i;
        }
        const std::string_view attrName = inside.substr(nameStart, i - nameStart);
        while (i < inside.size() && IsXmlSpace(inside[i])) {
            ++i;
        }
        if (attrName.empty() || i >= inside.size() || inside[i] != '=') {
            return attrName.empty();
        }
        ++i;
        while (i < inside.size() && IsXmlSpace(inside[i])) {
            ++i;
        }
        if (i >= inside.size() || (inside[i] != '"' && inside[i] != '\'')) {
            return false;
        }
        const char quote = inside[i++];
        const std::size_t close = inside.find(quote, i);
        if (close == std::string_view::npos) {
            return false;
        }
        tag.attributes.emplace_back(attrName, inside.substr(i, close - i));
        i = close + 1;
    }
    return true;
}

// The decoded value of the tag's first attribute of that name (any letter case), upper case,
// appended to out; nothing when the tag has none.
void AppendAttributeUpper(std::string& out, const XmlTag& tag, std::string_view upperName) {
    for (const auto& [name, value] : tag.attributes) {
        if (EqualsIgnoreCaseAscii(name, upperName)) {
            const std::size_t from = out.size();
            AppendDecoded(out, value);
            for (std::size_t i = from; i < out.size(); ++i) {
                if (out[i] >= 'a' && out[i] <= 'z') {
                    out[i] = static_cast<char>(out[i] - 'a' + 'A');
                }
            }
            return;
        }
    }
}

// The record field an element inside RECORD stands for, kept in the document's text.
std::string_view FieldNameOf(const XmlTag& tag, AdifText& text, std::string& scratch,
                             bool lasting) {
    if (SameName(tag.name, "APP")) {
        scratch.assign("APP_");
        AppendAttributeUpper(scratch, tag, "PROGRAMID");
        scratch.push_back('_');
        AppendAttributeUpper(scratch, tag, "FIELDNAME");
        return text.Keep(scratch);
    }
    if (SameName(tag.name, "USERDEF")) {
        scratch.clear();
        AppendAttributeUpper(scratch, tag, "FIELDNAME");
        return text.Keep(scratch);
    }
    return UpperName(text, tag.name, lasting, tag.upper);
}

// Tags with attributes (APP, USERDEF) as ParseTag reads them, and the field each opens, by
// the tag as written: a file repeats the same few of them for every record.
class KnownTags {
  public:
    struct Tag {
        std::string written;
        XmlTag::Kind kind = XmlTag::Open;
        std::size_t nameFrom = 0;  // where the name lies in written
        std::size_t nameSize = 0;
        std::string_view fieldName;  // kept in the document's text
    };

    [[nodiscard]] const Tag* Find(std::string_view written) const {
        for (const Tag& t : tags_) {
            if (SameBytes(t.written, written)) {
                return &t;
            }
        }
        return nullptr;
    }

    // The field name for tag, ParseTag's reading of written, remembered with it while there
    // is room.
    std::string_view Remember(std::string_view written, const XmlTag& tag, AdifText& text,
                              std::string& scratch, bool lasting) {
        const std::string_view name = FieldNameOf(tag, text, scratch, lasting);
        if (tags_.size() == kMost) {
            return name;
        }
        return tags_
            .emplace_back(Tag{std::string(written), tag.kind,
                              static_cast<std::size_t>(tag.name.data() - written.data()),
                              tag.name.size(), text.KeepName(name)})
            .fieldName;
    }

  private:
    static constexpr std::size_t kMost = 64;
    std::vector<Tag> tags_;
};

// What a byte is in the name of a plain tag: kStop ends it, or makes the tag no plain one.
constexpr std::uint8_t kStop = 1;
constexpr std::uint8_t kLower = 2;
constexpr std::array<std::uint8_t, 256> kPlainTagBytes = [] {
    std::array<std::uint8_t, 256> table{};
    for (const char c : {'>', '/', ' ', '\t', '\r', '\n'}) {
        table[static_cast<unsigned char>(c)] = kStop;
    }
    for (char c = 'a'; c <= 'z'; ++c) {
        table[static_cast<unsigned char>(c)] = kLower;
    }
    return table;
}();

// The tag at lt when it is <NAME> or </NAME> (a name without blanks or "/"), as ParseTag would
// read it, and pos after it; false for any other.
bool ReadPlainTag(std::string_view text, std::size_t lt, XmlTag& tag, std::size_t& pos) {
    if (lt + 1 >= text.size() || text[lt + 1] == '!' || text[lt + 1] == '?') {
        return false;
    }
    const bool close = text[lt + 1] == '/';
    const std::size_t start = lt + (close ? 2 : 1);
    std::size_t p = start;
    std::uint8_t seen = 0;
#ifdef __SSE2__
    // Sixteen bytes at once: a name ends within them nearly always, so the loop below, whose
    // end the processor cannot foresee, is spared.
    if (p + 16 <= text.size()) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + p));
        const auto is = [&](char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
        const int stops = _mm_movemask_epi8(_mm_or_si128(
            _mm_or_si128(_mm_or_si128(is('>'), is('/')), _mm_or_si128(is(' '), is('\t'))),
            _mm_or_si128(is('\r'), is('\n'))));
        if (stops != 0) {
            const int at = std::countr_zero(static_cast<unsigned>(stops));
            const int lower = _mm_movemask_epi8(
                _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('a' - 1)),
                              _mm_cmplt_epi8(bytes, _mm_set1_epi8('z' + 1))));
            seen = (lower & ((1 << at) - 1)) != 0 ? kLower : 0;
            p += static_cast<std::size_t>(at);
        }
        // Else a longer name: the loop below reads it.
    }
#endif
    while (p < text.size()) {
        const std::uint8_t kind = kPlainTagBytes[static_cast<unsigned char>(text[p])];
        if ((kind & kStop) != 0) {
            break;
        }
        seen |= kind;
        ++p;
    }
    if (p == start || p >= text.size() || text[p] != '>') {
        return false;
    }
    tag.kind = close ? XmlTag::Close : XmlTag::Open;
    tag.name = Within(text, start, p - start);
    tag.upper = (seen & kLower) == 0;
    tag.attributes.clear();
    pos = p + 1;
    return true;
}

// What the text between two tags holds, as TextEnd reports it.
constexpr std::uint8_t kEntity = 1;   // an "&"
constexpr std::uint8_t kNonAscii = 2;  // a byte of 0x80 and above
constexpr std::array<std::uint8_t, 256> kTextBytes = [] {
    std::array<std::uint8_t, 256> table{};
    table['&'] = kEntity;
    for (std::size_t b = 0x80; b < 256; ++b) {
        table[b] = kNonAscii;
    }
    return table;
}();

// Where the text from pos on ends (the next "<", or the end); holds tells what it holds.
// Texts between tags are short: a loop beats a library call here.
std::size_t TextEnd(std::string_view text, std::size_t pos, std::uint8_t& holds) {
    holds = 0;
    std::size_t p = pos;
#ifdef __SSE2__
    // Sixteen bytes at a time, with no branch but the one for the end.
    while (p + 16 <= text.size()) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + p));
        const auto lt = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('<'))));
        // The bytes before the first "<", all sixteen when there is none.
        const unsigned before = lt == 0 ? 0xFFFFu : (lt & (~lt + 1)) - 1;
        const auto amp = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('&'))));
        const auto high = static_cast<unsigned>(_mm_movemask_epi8(bytes));
        holds |= static_cast<std::uint8_t>(((amp & before) != 0 ? kEntity : 0) |
                                           ((high & before) != 0 ? kNonAscii : 0));
        if (lt != 0) {
            return p + static_cast<std::size_t>(std::countr_zero(lt));
        }
        p += 16;
    }
#endif
    while (p < text.size() && text[p] != '<') {
        holds |= kTextBytes[static_cast<unsigned char>(text[p])];
        ++p;
    }
    return p;
}

// Reads ADX text into out, and the problems into doc, from one piece of a file after another
// when the file is read piece by piece.
class AdxReader {
  public:
    // lasting: the text given to Run stays as long as the fields are used.
    AdxReader(AdifDocument& doc, AdifText& store, RecordOut& out, bool lasting)
        : doc_(doc), store_(store), out_(out), converter_(store), lasting_(lasting) {
        doc.format = AdifFormat::Adx;
    }

    // Reads text, which follows on what the last call was given from its answer on. final:
    // the file ends with text. Returns npos when the reading is done, else where the text
    // begins that has to be read again with more: the record it does not hold completely.
    std::size_t Run(std::string_view text, bool final);

  private:
    // The names of the open elements into memory of their own, before the piece of the file
    // they point into goes.
    void OwnStack() {
        std::deque<std::string> owned;
        for (std::string_view& name : stack_) {
            name = owned.emplace_back(name);
        }
        ownedNames_.swap(owned);
    }

    AdifDocument& doc_;
    AdifText& store_;
    RecordOut& out_;
    Utf8Fields converter_;
    bool lasting_;
    // The open elements by name as written; names compare in any letter case.
    std::vector<std::string_view> stack_;
    std::vector<std::string_view> stackBefore_;  // as it was where the open record began
    std::deque<std::string> ownedNames_;
    std::string fieldValue_;
    std::string scratch_;
    KnownTags knownTags_;
    XmlTag tag_;
};

std::size_t AdxReader::Run(std::string_view text, bool final) {
    out_.SetSource(text);
    AdifDocument& doc = doc_;
    AdifText& store = store_;
    RecordOut& out = out_;
    const bool lasting = lasting_;
    Utf8Fields& converter = converter_;
    std::vector<std::string_view>& stack = stack_;
    bool inRecord = false;
    std::size_t recordDepth = 0;
    std::vector<AdifChangedText> changed;  // of the record being read
    std::string_view fieldName;
    // The field's text (UTF-8 until the field closes): while it is one piece of the file
    // without an entity, as nearly every field is, only where it lies (fieldRaw); once more
    // comes, decoded into fieldValue.
    std::string_view fieldRaw;
    bool fieldDecoded = false;
    std::string& fieldValue = fieldValue_;
    std::string& scratch = scratch_;
    KnownTags& knownTags = knownTags_;
    bool inField = false;
    XmlTag& tag = tag_;
    const auto fail = [&doc](const std::string& what) {
        doc.problems.push_back(Cp1252FromUtf8(what));
    };
    // Where the text outside any record was last met, and the problems up to there: a record
    // cut off by the end of the piece is read again from there as a whole.
    std::size_t restart = 0;
    std::size_t problemsBefore = doc.problems.size();
    stackBefore_ = stack;
    const auto again = [&] {
        doc.problems.resize(problemsBefore);
        store.DropOpenFields();
        stack = stackBefore_;
        OwnStack();
        return restart;
    };

    std::size_t pos = 0;
    while (pos < text.size()) {
        if (!inRecord) {
            restart = pos;
            problemsBefore = doc.problems.size();
            stackBefore_ = stack;
        }
        std::uint8_t holds = 0;
        const std::size_t charsEnd = TextEnd(text, pos, holds);
        const std::size_t lt = charsEnd == text.size() ? std::string_view::npos : charsEnd;
        const std::string_view chars = Within(text, pos, charsEnd - pos);
        if (inField && stack.size() == recordDepth + 1 && !chars.empty()) {
            const bool plain = (holds & kEntity) == 0;
            if (!fieldDecoded && fieldRaw.empty() && plain) {
                fieldRaw = chars;
            } else {
                if (!fieldDecoded) {
                    fieldValue.assign(fieldRaw);
                    fieldDecoded = true;
                }
                if (plain) {
                    fieldValue.append(chars);
                } else {
                    AppendDecoded(fieldValue, chars);
                }
            }
        }
        if (lt == std::string_view::npos) {
            if (!final) {
                return again();
            }
            break;
        }
        // Nearly every tag is a plain <NAME> or </NAME>: those are taken at once, everything
        // else (comments, CDATA, attributes, anything odd) below.
        const std::string_view rest = Within(text, lt, text.size() - lt);
        std::string_view written;  // the inside of a tag that is not plain
        bool hasAttributes = false;
        std::string_view attributeField;  // the field a tag with attributes opens
        if (ReadPlainTag(text, lt, tag, pos)) {
            // tag and pos are set
        } else if (rest.starts_with("<!--")) {
            const std::size_t end = text.find("-->", lt + 4);
            if (end == std::string_view::npos) {
                if (!final) {
                    return again();
                }
                fail("Ein XML-Kommentar endet nicht; der Rest der Datei wird nicht gelesen.");
                break;
            }
            pos = end + 3;
            continue;
        } else if (rest.starts_with("<![CDATA[")) {
            const std::size_t end = text.find("]]>", lt + 9);
            if (end == std::string_view::npos) {
                if (!final) {
                    return again();
                }
                fail("Ein CDATA-Abschnitt endet nicht; der Rest der Datei wird nicht gelesen.");
                break;
            }
            if (inField && stack.size() == recordDepth + 1) {
                if (!fieldDecoded) {
                    fieldValue.assign(fieldRaw);
                    fieldDecoded = true;
                }
                fieldValue.append(text.substr(lt + 9, end - lt - 9));
            }
            pos = end + 3;
            continue;
        } else if (rest.starts_with("<?") || rest.starts_with("<!")) {
            const std::size_t end = text.find('>', lt);
            if (end == std::string_view::npos) {
                if (!final) {
                    return again();
                }
                break;
            }
            pos = end + 1;
            continue;
        } else {
            const std::size_t gt = text.find('>', lt);
            if (gt == std::string_view::npos) {
                if (!final) {
                    return again();
                }
                fail("Ein XML-Element endet nicht; der Rest der Datei wird nicht gelesen.");
                break;
            }
            pos = gt + 1;
            written = text.substr(lt + 1, gt - lt - 1);
            if (const KnownTags::Tag* known = knownTags.Find(written)) {
                tag.kind = known->kind;
                tag.name = written.substr(known->nameFrom, known->nameSize);
                tag.upper = false;
                tag.attributes.clear();
                hasAttributes = true;
                attributeField = known->fieldName;
            } else if (!ParseTag(written, tag)) {
                fail("Unlesbares XML-Element " + Quoted(text.substr(lt, gt - lt + 1)) +
                     " wird übersprungen.");
                continue;
            } else if (!tag.attributes.empty()) {
                hasAttributes = true;
                attributeField = knownTags.Remember(written, tag, store, scratch, lasting);
            }
        }
        // A field as nearly every file writes it, <NAME>text</NAME> with no entity in the text
        // and the name closed as it was opened, goes in at once; what the steps below would
        // make of it is the same.
        if (tag.kind == XmlTag::Open && inRecord && !inField && stack.size() == recordDepth &&
            stack.size() < 64 &&
            (hasAttributes ||
             (written.empty() && !(tag.name.size() == 3 && SameName(tag.name, "APP")) &&
              !(tag.name.size() == 7 && SameName(tag.name, "USERDEF"))))) {
            std::uint8_t fieldHolds = 0;
            const std::size_t valueEnd = TextEnd(text, pos, fieldHolds);
            const std::size_t closeEnd = valueEnd + 2 + tag.name.size();
            if ((fieldHolds & kEntity) == 0 && closeEnd < text.size() && text[valueEnd + 1] == '/' &&
                text[closeEnd] == '>' &&
                SameBytes(Within(text, valueEnd + 2, tag.name.size()), tag.name)) {
                const std::string_view value = Within(text, pos, valueEnd - pos);
                const std::string_view name =
                    hasAttributes ? attributeField
                                  : UpperName(store, tag.name, lasting, tag.upper);
                store.AddField(name, converter.Keep(changed, name, value, lasting,
                                                    (fieldHolds & kNonAscii) == 0));
                pos = closeEnd + 1;
                continue;
            }
        }
        if (tag.kind == XmlTag::Close) {
            if (stack.empty() || !SameName(stack.back(), tag.name)) {
                fail("Schließendes Element " + Quoted(UpperCaseAscii(tag.name)) +
                     " passt nicht zum offenen; es wird übersprungen.");
                continue;
            }
            stack.pop_back();
            if (inField && stack.size() == recordDepth) {
                const std::string_view value =
                    fieldDecoded ? converter.Keep(changed, fieldName, fieldValue, false)
                                 : converter.Keep(changed, fieldName, fieldRaw, lasting);
                store.AddField(fieldName, value);
                inField = false;
            } else if (inRecord && stack.size() == recordDepth - 1) {
                inRecord = false;
                if (!out.Close(changed)) {
                    return std::string_view::npos;
                }
            }
            continue;
        }
        const bool opensField = inRecord && !inField && stack.size() == recordDepth;
        const bool opensRecord = !inRecord && SameName(tag.name, "RECORD") && !stack.empty() &&
                                 SameName(stack.back(), "RECORDS");
        if (tag.kind == XmlTag::Empty) {
            if (opensField) {
                store.AddField(hasAttributes ? attributeField
                                             : FieldNameOf(tag, store, scratch, lasting),
                               std::string_view());
            } else if (opensRecord && !out.Close(changed)) {
                return std::string_view::npos;
            }
            continue;
        }
        if (stack.size() >= 64) {
            fail(
                "Die XML-Elemente sind zu tief geschachtelt; der Rest der Datei wird nicht "
                "gelesen.");
            break;
        }
        if (opensField) {
            fieldName =
                hasAttributes ? attributeField : FieldNameOf(tag, store, scratch, lasting);
        }
        stack.push_back(tag.name);
        if (opensRecord) {
            inRecord = true;
            recordDepth = stack.size();
        } else if (opensField) {
            inField = true;
            fieldRaw = {};
            fieldDecoded = false;
        }
    }
    if (!final && pos >= text.size()) {
        return again();
    }
    if (inRecord) {
        fail("Der letzte Datensatz endet nicht mit </RECORD> und wird nicht übernommen.");
        store.DropOpenFields();
    }
    return std::string_view::npos;
}

// Reads the whole of content into out, and the problems into doc; lasting: content stays as
// long as the fields are used.
void ReadAdx(AdifDocument& doc, AdifText& store, RecordOut& out, std::string_view content,
             bool lasting) {
    AdxReader(doc, store, out, lasting).Run(WithoutBom(content), true);
}

}  // namespace

AdifDocument ParseAdx(std::string_view content) {
    AdifDocument doc;
    auto store = std::make_shared<AdifText>();
    RecordOut out(doc, *store, nullptr);
    ReadAdx(doc, *store, out, content, false);
    doc.text = std::move(store);
    return doc;
}

AdifDocument ReadAdifRecords(std::string_view content, AdifRecordSink& sink) {
    AdifDocument doc;
    AdifText store(kRecordFields);
    RecordOut out(doc, store, &sink);
    // Each record is done with before the reading goes on, so its fields may point into
    // content.
    if (DetectAdifFormat(content) == AdifFormat::Adx) {
        ReadAdx(doc, store, out, content, true);
    } else {
        ReadAdi(doc, store, out, content, true);
    }
    return doc;
}

namespace {

// The piece of a file a reader works on, and the reading of the next. The records read from a
// piece point into it, and a sink may keep them (see AdifRecordSink::Reusing): the next piece
// goes into a second memory, and a memory is only used again, or freed, once the sink has let go
// of what it kept from it.
class FilePieces {
  public:
    FilePieces(AdifByteSource& source, std::size_t size, AdifRecordSink& sink)
        : source_(source),
          sink_(sink),
          data_(std::make_unique_for_overwrite<char[]>(size)),
          capacity_(size) {}
    FilePieces(const FilePieces&) = delete;
    FilePieces& operator=(const FilePieces&) = delete;
    ~FilePieces() {
        sink_.Reusing({data_.get(), capacity_});
        if (spare_) {
            sink_.Reusing({spare_.get(), spareCapacity_});
        }
    }

    [[nodiscard]] std::string_view View() const { return {data_.get(), size_}; }
    // Whether the file ends where the bytes held end.
    [[nodiscard]] bool End() const { return end_; }
    [[nodiscard]] bool Full() const { return size_ == capacity_; }
    // Where the next piece begins in the file.
    [[nodiscard]] std::uint64_t Offset() const { return offset_; }

    // Reads on until the room is full or the file ends (after the bytes held, which stay).
    void Fill() {
        while (size_ < capacity_ && !end_) {
            const std::size_t n = source_.ReadAt(offset_, data_.get() + size_, capacity_ - size_);
            end_ = n == 0;
            size_ += n;
            offset_ += n;
        }
    }
    // From the start of the file again.
    void StartOver() {
        sink_.Reusing({data_.get(), capacity_});
        size_ = 0;
        offset_ = 0;
        end_ = false;
    }
    // Forgets the first count bytes held; the rest moves to the front of the other memory.
    void Drop(std::size_t count) {
        if (count == 0) {
            return;
        }
        if (spare_ && spareCapacity_ < capacity_) {
            sink_.Reusing({spare_.get(), spareCapacity_});
            spare_.reset();
        }
        if (!spare_) {
            spare_ = std::make_unique_for_overwrite<char[]>(capacity_);
            spareCapacity_ = capacity_;
        } else {
            sink_.Reusing({spare_.get(), spareCapacity_});
        }
        std::memcpy(spare_.get(), data_.get() + count, size_ - count);
        std::swap(data_, spare_);
        std::swap(capacity_, spareCapacity_);
        size_ -= count;
    }
    // Twice the room, for a record longer than a piece.
    void Grow() {
        auto bigger = std::make_unique_for_overwrite<char[]>(capacity_ * 2);
        std::memcpy(bigger.get(), data_.get(), size_);
        sink_.Reusing({data_.get(), capacity_});
        data_ = std::move(bigger);
        capacity_ *= 2;
    }

  private:
    AdifByteSource& source_;
    AdifRecordSink& sink_;
    std::unique_ptr<char[]> data_;
    std::size_t capacity_;
    std::unique_ptr<char[]> spare_;  // the memory of the piece before
    std::size_t spareCapacity_ = 0;
    std::size_t size_ = 0;
    std::uint64_t offset_ = 0;
    bool end_ = false;
};

// Whether a file is plain ASCII, and whether it is valid UTF-8, from its pieces in turn.
class Utf8Check {
  public:
    // last: no piece follows.
    void Take(std::string_view piece, bool last) {
        if (ascii_ && IsAsciiOnly(piece) && carry_.empty()) {
            return;
        }
        ascii_ = false;
        if (!valid_) {
            return;
        }
        std::string joined;
        std::string_view bytes = piece;
        if (!carry_.empty()) {
            joined = carry_;
            joined += piece;
            bytes = joined;
        }
        // A character cut off by the end of the piece waits for the rest of it: the bytes
        // before a lead byte are checked alone, as they would be in the whole file.
        std::size_t cut = bytes.size();
        for (std::size_t k = 1; !last && k <= 3 && k <= bytes.size(); ++k) {
            const auto b = static_cast<unsigned char>(bytes[bytes.size() - k]);
            if (b >= 0xC0) {
                cut = bytes.size() - k;
                break;
            }
            if (b < 0x80) {
                break;
            }
        }
        valid_ = IsValidUtf8(bytes.substr(0, cut));
        carry_.assign(bytes.substr(cut));
    }
    [[nodiscard]] bool Ascii() const { return ascii_; }
    [[nodiscard]] bool Valid() const { return valid_; }

  private:
    bool ascii_ = true;
    bool valid_ = true;
    std::string carry_;
};

}  // namespace

AdifDocument ReadAdifRecords(AdifByteSource& source, AdifRecordSink& sink,
                             std::size_t pieceSize) {
    AdifDocument doc;
    AdifText store(kRecordFields);
    RecordOut out(doc, store, &sink);
    FilePieces in(source, std::max<std::size_t>(pieceSize, 64), sink);
    in.Fill();
    // The format shows in the first five bytes that are not blank.
    while (!in.End() && TrimAscii(WithoutBom(in.View())).size() < 5) {
        in.Grow();
        in.Fill();
    }
    const AdifFormat format = DetectAdifFormat(in.View());
    in.Drop(in.View().size() - WithoutBom(in.View()).size());
    // Reads piece after piece: a record the piece holds only in part is read again, whole,
    // from the next, which begins with it.
    const auto readAll = [&in](auto& reader) {
        while (true) {
            const std::size_t again = reader.Run(in.View(), in.End());
            if (again == std::string_view::npos) {
                return;
            }
            in.Drop(again);
            if (in.Full()) {
                in.Grow();
            }
            in.Fill();
        }
    };
    if (format == AdifFormat::Adx) {
        AdxReader reader(doc, store, out, true);
        readAll(reader);
        return doc;
    }
    Utf8Check check;
    check.Take(in.View(), in.End());
    // The rest of the file once through a piece of its own, for the check alone.
    const auto checkRest = [&] {
        const std::size_t size = std::max<std::size_t>(pieceSize, 64);
        const auto buffer = std::make_unique_for_overwrite<char[]>(size);
        std::uint64_t offset = in.Offset();
        while (true) {
            const std::size_t n = source.ReadAt(offset, buffer.get(), size);
            check.Take({buffer.get(), n}, n == 0);
            if (n == 0 || !check.Valid()) {
                return;
            }
            offset += n;
        }
    };
    if (!sink.CanStartOver() || in.End()) {
        if (!in.End()) {
            checkRest();
        }
        AdiReader reader(doc, store, out, true, !check.Ascii() && check.Valid());
        readAll(reader);
        return doc;
    }
    // UTF-8 while the bytes read so far are, and not plain ASCII (which reads the same either
    // way, without a conversion); each piece is checked before it is read.
    AdiReader reader(doc, store, out, true, !check.Ascii() && check.Valid());
    while (true) {
        const std::size_t again = reader.Run(in.View(), in.End());
        if (again == std::string_view::npos) {
            // A sink that stopped early has its records as the whole file gives them too.
            if (!in.End() && reader.Utf8() && reader.ConvertedAny()) {
                checkRest();
                if (!check.Valid()) {
                    break;
                }
            }
            return doc;
        }
        in.Drop(again);
        if (in.Full()) {
            in.Grow();
        }
        const std::size_t held = in.View().size();
        in.Fill();
        check.Take(in.View().substr(held), in.End());
        const bool utf8 = !check.Ascii() && check.Valid();
        if (reader.Utf8() && !utf8 && reader.ConvertedAny()) {
            break;
        }
        // Else nothing was read that Windows-1252 or UTF-8 would read otherwise.
        reader.SetUtf8(utf8);
    }
    // Texts were read as UTF-8 that are Windows-1252: all again, from the first record.
    sink.StartOver();
    doc.problems.clear();
    out.StartOver();
    store.DropOpenFields();
    store.Rewind();
    in.StartOver();
    in.Fill();
    in.Drop(in.View().size() - WithoutBom(in.View()).size());
    AdiReader cp1252(doc, store, out, true, false);
    readAll(cp1252);
    return doc;
}

}  // namespace kestrel
