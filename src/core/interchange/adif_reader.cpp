#include "core/interchange/adif_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "core/common/codepage.h"
#include "core/common/text.h"
#include "core/interchange/adif_document_builder.h"
#include "core/interchange/adif_fields.h"

namespace kestrel {

namespace adif_detail {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

}  // namespace

std::string Quoted(std::string_view text) {
    // Appended, not literal + temporary: GCC 12 at -O3 takes that for an overlapping copy.
    std::string quoted(1, '\'');
    quoted += AsciiOf(text.substr(0, 40));
    quoted += '\'';
    return quoted;
}

DocumentBuilder::DocumentBuilder(std::string bytes, AdifFormat format,
                                 const AdifRecordTaker* take)
    : take_(take), text_(std::make_shared<AdifText>(std::move(bytes))) {
    bytes_ = text_->source;
    if (bytes_.starts_with(kBom)) {
        bytes_.remove_prefix(kBom.size());
        bomSize_ = kBom.size();
    }
    doc_.format = format;
    if (take_ == nullptr) {
        // A field takes twenty bytes of a file and more, a record a few hundred: room for
        // them at once spares copying them all again and again as they grow.
        text_->fields.reserve(std::min<std::size_t>(bytes_.size() / 16, std::size_t{1} << 22));
        doc_.records.reserve(std::min<std::size_t>(bytes_.size() / 256, std::size_t{1} << 18));
        spans_.reserve(doc_.records.capacity());
    }
}

void DocumentBuilder::AddField(std::string_view name, std::string_view value) {
    text_->fields.push_back({name, value});
}

void DocumentBuilder::DropOpenFields() {
    text_->fields.resize(open_);
    changed_.clear();
}

void DocumentBuilder::CloseRecord(std::size_t end) {
    ++count_;
    if (take_ != nullptr) {
        record_.number = count_;
        record_.end = bomSize_ + end;
        record_.fields = std::span<const AdifField>(text_->fields);
        record_.changed.swap(changed_);
        stopped_ = !(*take_)(record_);
        text_->fields.clear();
        changed_.clear();
        return;
    }
    AdifRecord& record = doc_.records.emplace_back();
    record.number = count_;
    record.end = bomSize_ + end;
    record.changed = std::move(changed_);
    changed_ = {};
    spans_.push_back({open_, text_->fields.size() - open_});
    open_ = text_->fields.size();
}

std::string_view DocumentBuilder::Value(std::string_view name, std::string_view text, bool utf8,
                                        bool lasting) {
    if (!utf8 || IsAsciiOnly(text)) {
        return lasting ? text : text_->Keep(std::string(text));
    }
    converted_.clear();
    if (!AppendCp1252FromUtf8Exactly(converted_, text)) {
        changed_.push_back({std::string(name), std::string(text)});
    }
    if (!lasting || converted_.size() > text.size()) {
        return text_->Keep(converted_);
    }
    // Windows-1252 takes no more bytes than UTF-8, and the text's bytes in the file are read
    // already and the field's alone: the converted text goes where they were.
    std::string& source = text_->source;
    char* const at = source.data() + (text.data() - source.data());
    std::copy(converted_.begin(), converted_.end(), at);
    return {at, converted_.size()};
}

void DocumentBuilder::Problem(const std::string& utf8) {
    doc_.problems.push_back(Cp1252FromUtf8(utf8));
}

AdifDocument DocumentBuilder::Finish() {
    // The fields are all read: only now do they stay where they are.
    for (std::size_t i = 0; i < spans_.size(); ++i) {
        doc_.records[i].fields =
            std::span<const AdifField>(text_->fields).subspan(spans_[i].first, spans_[i].count);
    }
    doc_.text = std::move(text_);
    return std::move(doc_);
}

namespace {

// What a byte is in an ADI tag.
enum TagByte : std::uint8_t { kNotInTag = 0, kName = 1, kLowerName = 2, kColon = 4 };
constexpr std::array<std::uint8_t, 256> kTagBytes = [] {
    std::array<std::uint8_t, 256> table{};
    for (int c = 0; c < 256; ++c) {
        if (c >= 'a' && c <= 'z') {
            table[static_cast<std::size_t>(c)] = kName | kLowerName;
        } else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
                   c == '.') {
            table[static_cast<std::size_t>(c)] = kName;
        }
    }
    table[':'] = kColon;
    return table;
}();

std::uint8_t TagByteOf(char c) {
    return kTagBytes[static_cast<unsigned char>(c)];
}

// The next "<" from pos on, or npos. In a file as programs write it the next tag is a byte or
// two away, nearer than a library call pays for.
std::size_t NextTag(std::string_view text, std::size_t pos) {
    const std::size_t near = std::min(text.size(), pos + 8);
    for (std::size_t p = pos; p < near; ++p) {
        if (text[p] == '<') {
            return p;
        }
    }
    return near == text.size() ? std::string_view::npos : text.find('<', near);
}

// The digits of an ADI length; false for any other text, and for a number beyond size_t.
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

}  // namespace

AdifDocument ReadAdi(std::string bytes, const AdifRecordTaker* take) {
    DocumentBuilder out(std::move(bytes), AdifFormat::Adi, take);
    const std::string_view text = out.Bytes();
    // A file that is valid UTF-8 was written as UTF-8 (plain ASCII reads the same either way);
    // Windows-1252 text with umlauts is practically never valid UTF-8.
    const bool utf8 = !IsAsciiOnly(text) && IsValidUtf8(text);
    std::size_t pos = 0;
    while (true) {
        const std::size_t lt = NextTag(text, pos);
        if (lt == std::string_view::npos) {
            break;
        }
        // A tag is "<NAME>" or "<NAME:LENGTH>" or "<NAME:LENGTH:TYPE>"; anything else between
        // fields is free text, which ADIF allows and we skip. Tags longer than 256 characters
        // are no tags.
        const std::size_t tagEnd = std::min(text.size(), lt + 258);
        std::size_t p = lt + 1;
        std::uint8_t seen = 0;  // what the name holds
        while (p < tagEnd && (TagByteOf(text[p]) & kName) != 0) {
            seen |= TagByteOf(text[p]);
            ++p;
        }
        std::size_t colon = std::string_view::npos;      // from lt + 1
        std::size_t lengthEnd = std::string_view::npos;  // the colon before a type, if any
        if (p < tagEnd && text[p] == ':') {
            colon = p - lt - 1;
            ++p;
            while (p < tagEnd && TagByteOf(text[p]) != kNotInTag) {
                if (text[p] == ':' && lengthEnd == std::string_view::npos) {
                    lengthEnd = p;
                }
                ++p;
            }
        }
        if (p >= text.size() || text[p] != '>') {
            pos = lt + 1;
            continue;
        }
        const std::string_view tag = text.substr(lt + 1, p - lt - 1);
        const std::size_t dataStart = p + 1;
        const std::string_view rawName = tag.substr(0, colon);
        pos = dataStart;
        if (colon == std::string_view::npos) {
            if (EqualsIgnoreCaseAscii(rawName, "EOH")) {
                // Whatever came before was the header.
                out.DropOpenFields();
            } else if (EqualsIgnoreCaseAscii(rawName, "EOR")) {
                out.CloseRecord(dataStart);
                if (out.Stopped()) {
                    return out.Finish();
                }
            }
            continue;
        }
        const std::size_t lengthStart = lt + 1 + colon + 1;
        const std::string_view lengthText = text.substr(
            lengthStart, (lengthEnd == std::string_view::npos ? p : lengthEnd) - lengthStart);
        std::size_t length = 0;
        if (rawName.empty() || !ParseLength(lengthText, length)) {
            out.Problem("Unlesbare Feldangabe " + Quoted(text.substr(lt, p - lt + 1)) +
                        " wird übersprungen.");
            continue;
        }
        if (length > text.size() - dataStart) {
            out.Problem("Feld " + Quoted(UpperCaseAscii(rawName)) + ": die Länge " +
                        std::to_string(length) +
                        " reicht über das Dateiende; der Rest der Datei wird nicht gelesen.");
            break;
        }
        const std::string_view name =
            (seen & kLowerName) != 0 ? out.Text().UpperName(rawName) : rawName;
        out.AddField(name, out.Value(name, text.substr(dataStart, length), utf8, true));
        pos = dataStart + length;
    }
    if (out.HasOpenFields()) {
        out.Problem(
            "Die Felder nach dem letzten <EOR> bilden keinen vollständigen Datensatz und werden "
            "nicht übernommen.");
        out.DropOpenFields();
    }
    return out.Finish();
}

}  // namespace adif_detail

std::string_view AdifText::UpperName(std::string_view name) {
    if (std::none_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
        return name;
    }
    const auto known = names_.find(name);
    if (known != names_.end()) {
        return known->second;
    }
    return names_.emplace(std::string(name), UpperCaseAscii(name)).first->second;
}

std::string_view AdifText::Name(const std::string& name) {
    return names_.try_emplace(name, name).first->second;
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
    if (content.starts_with(adif_detail::kBom)) {
        content.remove_prefix(adif_detail::kBom.size());
    }
    const std::string head = UpperCaseAscii(TrimAscii(content).substr(0, 5));
    return head.starts_with("<?XML") || head.starts_with("<ADX") ? AdifFormat::Adx
                                                                 : AdifFormat::Adi;
}

AdifDocument ParseAdi(std::string_view content) {
    return adif_detail::ReadAdi(std::string(content), nullptr);
}

AdifDocument ParseAdx(std::string_view content) {
    return adif_detail::ReadAdx(std::string(content), nullptr);
}

AdifDocument ParseAdif(std::string_view content) {
    return ParseAdifBytes(std::string(content));
}

AdifDocument ParseAdifBytes(std::string content) {
    return DetectAdifFormat(content) == AdifFormat::Adx
               ? adif_detail::ReadAdx(std::move(content), nullptr)
               : adif_detail::ReadAdi(std::move(content), nullptr);
}

AdifDocument ReadAdifRecords(std::string content, const AdifRecordTaker& take) {
    return DetectAdifFormat(content) == AdifFormat::Adx
               ? adif_detail::ReadAdx(std::move(content), &take)
               : adif_detail::ReadAdi(std::move(content), &take);
}

}  // namespace kestrel
