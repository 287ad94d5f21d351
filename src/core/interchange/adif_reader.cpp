#include "core/interchange/adif_reader.h"

#include <algorithm>
#include <charconv>

#include "core/common/codepage.h"
#include "core/common/text.h"
#include "core/interchange/adif_fields.h"

namespace kestrel {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::string_view WithoutBom(std::string_view content) {
    if (content.starts_with(kBom)) {
        content.remove_prefix(kBom.size());
    }
    return content;
}

bool IsNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.' || c == ':';
}

std::string Quoted(std::string_view text) {
    // Problem messages quote bits of an outside file: keep them short and printable.
    return "'" + AsciiOf(text.substr(0, 40)) + "'";
}

// The field's text in Windows-1252; a text that loses characters on the way is noted with
// its original in the record.
std::string FromUtf8Noting(AdifRecord& record, const std::string& name, std::string_view utf8) {
    std::string text = Cp1252FromUtf8(utf8);
    const bool ascii = std::all_of(utf8.begin(), utf8.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii && Cp1252ToUtf8(text) != utf8) {
        record.changed.push_back({name, std::string(utf8)});
    }
    return text;
}

}  // namespace

const std::string* AdifRecord::Find(std::string_view upperName) const {
    for (const AdifField& f : fields) {
        if (f.name == upperName) {
            return &f.value;
        }
    }
    return nullptr;
}

std::string_view AdifRecord::Get(std::string_view upperName) const {
    const std::string* v = Find(upperName);
    return v != nullptr ? std::string_view(*v) : std::string_view();
}

AdifFormat DetectAdifFormat(std::string_view content) {
    const std::string_view c = TrimAscii(WithoutBom(content));
    const std::string head = UpperCaseAscii(c.substr(0, 5));
    return head.starts_with("<?XML") || head.starts_with("<ADX") ? AdifFormat::Adx
                                                                 : AdifFormat::Adi;
}

AdifDocument ParseAdif(std::string_view content) {
    return DetectAdifFormat(content) == AdifFormat::Adx ? ParseAdx(content) : ParseAdi(content);
}

// ---------------------------------------------------------------------------------------------
// ADI

AdifDocument ParseAdi(std::string_view content) {
    AdifDocument doc;
    doc.format = AdifFormat::Adi;
    const std::string_view text = WithoutBom(content);
    // A file that is valid UTF-8 was written as UTF-8 (plain ASCII reads the same either way);
    // Windows-1252 text with umlauts is practically never valid UTF-8.
    const bool utf8 = IsValidUtf8(text);

    AdifRecord current;
    std::size_t pos = 0;
    while (true) {
        const std::size_t lt = text.find('<', pos);
        if (lt == std::string_view::npos) {
            break;
        }
        // A tag is "<NAME>" or "<NAME:LENGTH>" or "<NAME:LENGTH:TYPE>"; anything else between
        // fields is free text, which ADIF allows and we skip.
        std::size_t p = lt + 1;
        while (p < text.size() && IsNameChar(text[p]) && p - lt <= 256) {
            ++p;
        }
        if (p >= text.size() || text[p] != '>') {
            pos = lt + 1;
            continue;
        }
        const std::string_view tag = text.substr(lt + 1, p - lt - 1);
        const std::size_t dataStart = p + 1;
        const std::size_t colon = tag.find(':');
        std::string name = UpperCaseAscii(tag.substr(0, colon));
        if (colon == std::string_view::npos) {
            if (name == "EOH") {
                // Whatever came before was the header.
                current.fields.clear();
                current.changed.clear();
            } else if (name == "EOR") {
                current.number = doc.records.size() + 1;
                doc.records.push_back(std::move(current));
                current = AdifRecord{};
            }
            pos = dataStart;
            continue;
        }
        const std::string_view spec = tag.substr(colon + 1);
        const std::string_view lengthText = spec.substr(0, spec.find(':'));
        std::size_t length = 0;
        const auto [end, ec] =
            std::from_chars(lengthText.data(), lengthText.data() + lengthText.size(), length);
        if (name.empty() || lengthText.empty() || ec != std::errc() ||
            end != lengthText.data() + lengthText.size()) {
            doc.problems.push_back("Unlesbare Feldangabe " + Quoted(text.substr(lt, p - lt + 1)) +
                                   " wird übersprungen.");
            pos = dataStart;
            continue;
        }
        if (length > text.size() - dataStart) {
            doc.problems.push_back("Feld " + Quoted(name) + ": die Länge " +
                                   std::to_string(length) +
                                   " reicht über das Dateiende; der Rest der Datei wird nicht "
                                   "gelesen.");
            break;
        }
        const std::string_view raw = text.substr(dataStart, length);
        if (current.fields.empty()) {
            current.fields.reserve(32);
        }
        std::string value = utf8 ? FromUtf8Noting(current, name, raw) : std::string(raw);
        current.fields.push_back({std::move(name), std::move(value)});
        pos = dataStart + length;
    }
    if (!current.fields.empty()) {
        doc.problems.push_back(
            "Die Felder nach dem letzten <EOR> bilden keinen vollständigen Datensatz und werden "
            "nicht übernommen.");
    }
    for (std::string& p : doc.problems) {
        p = Cp1252FromUtf8(p);
    }
    return doc;
}

// ---------------------------------------------------------------------------------------------
// ADX

namespace {

struct XmlTag {
    enum Kind { Open, Close, Empty } kind = Open;
    std::string name;                                             // upper case
    std::vector<std::pair<std::string, std::string>> attributes;  // names upper case, UTF-8

    [[nodiscard]] std::string Attribute(std::string_view upperName) const {
        for (const auto& [n, v] : attributes) {
            if (n == upperName) {
                return v;
            }
        }
        return {};
    }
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

bool IsXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Parses the inside of "<...>" (without the brackets). False when it is no tag.
bool ParseTag(std::string_view inside, XmlTag& tag) {
    tag = XmlTag{};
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
    tag.name = UpperCaseAscii(inside.substr(0, i));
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
        const std::string attrName = UpperCaseAscii(inside.substr(nameStart, i - nameStart));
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
        std::string value;
        AppendDecoded(value, inside.substr(i, close - i));
        tag.attributes.emplace_back(attrName, std::move(value));
        i = close + 1;
    }
    return true;
}

// The record field an element inside RECORD stands for.
std::string FieldNameOf(const XmlTag& tag) {
    if (tag.name == "APP") {
        return "APP_" + UpperCaseAscii(tag.Attribute("PROGRAMID")) + "_" +
               UpperCaseAscii(tag.Attribute("FIELDNAME"));
    }
    if (tag.name == "USERDEF") {
        return UpperCaseAscii(tag.Attribute("FIELDNAME"));
    }
    return tag.name;
}

}  // namespace

AdifDocument ParseAdx(std::string_view content) {
    AdifDocument doc;
    doc.format = AdifFormat::Adx;
    const std::string_view text = WithoutBom(content);
    std::vector<std::string> stack;
    bool inRecord = false;
    std::size_t recordDepth = 0;
    AdifRecord record;
    std::string fieldName;
    std::string fieldValue;  // UTF-8 until the field closes
    bool inField = false;
    const auto fail = [&doc](const std::string& what) {
        doc.problems.push_back(Cp1252FromUtf8(what));
    };

    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t lt = text.find('<', pos);
        const std::string_view chars =
            text.substr(pos, (lt == std::string_view::npos ? text.size() : lt) - pos);
        if (inField && stack.size() == recordDepth + 1 && !chars.empty()) {
            AppendDecoded(fieldValue, chars);
        }
        if (lt == std::string_view::npos) {
            break;
        }
        const std::string_view rest = text.substr(lt);
        if (rest.starts_with("<!--")) {
            const std::size_t end = text.find("-->", lt + 4);
            if (end == std::string_view::npos) {
                fail("Ein XML-Kommentar endet nicht; der Rest der Datei wird nicht gelesen.");
                break;
            }
            pos = end + 3;
            continue;
        }
        if (rest.starts_with("<![CDATA[")) {
            const std::size_t end = text.find("]]>", lt + 9);
            if (end == std::string_view::npos) {
                fail("Ein CDATA-Abschnitt endet nicht; der Rest der Datei wird nicht gelesen.");
                break;
            }
            if (inField && stack.size() == recordDepth + 1) {
                fieldValue.append(text.substr(lt + 9, end - lt - 9));
            }
            pos = end + 3;
            continue;
        }
        if (rest.starts_with("<?") || rest.starts_with("<!")) {
            const std::size_t end = text.find('>', lt);
            if (end == std::string_view::npos) {
                break;
            }
            pos = end + 1;
            continue;
        }
        const std::size_t gt = text.find('>', lt);
        if (gt == std::string_view::npos) {
            fail("Ein XML-Element endet nicht; der Rest der Datei wird nicht gelesen.");
            break;
        }
        pos = gt + 1;
        XmlTag tag;
        if (!ParseTag(text.substr(lt + 1, gt - lt - 1), tag)) {
            fail("Unlesbares XML-Element " + Quoted(text.substr(lt, gt - lt + 1)) +
                 " wird übersprungen.");
            continue;
        }
        if (tag.kind == XmlTag::Close) {
            if (stack.empty() || stack.back() != tag.name) {
                fail("Schließendes Element " + Quoted(tag.name) +
                     " passt nicht zum offenen; es wird übersprungen.");
                continue;
            }
            stack.pop_back();
            if (inField && stack.size() == recordDepth) {
                if (record.fields.empty()) {
                    record.fields.reserve(32);
                }
                std::string value = FromUtf8Noting(record, fieldName, fieldValue);
                record.fields.push_back({std::move(fieldName), std::move(value)});
                inField = false;
            } else if (inRecord && stack.size() == recordDepth - 1) {
                record.number = doc.records.size() + 1;
                doc.records.push_back(std::move(record));
                record = AdifRecord{};
                inRecord = false;
            }
            continue;
        }
        const bool opensField = inRecord && !inField && stack.size() == recordDepth;
        const bool opensRecord =
            !inRecord && tag.name == "RECORD" && !stack.empty() && stack.back() == "RECORDS";
        if (tag.kind == XmlTag::Empty) {
            if (opensField) {
                record.fields.push_back({FieldNameOf(tag), std::string()});
            } else if (opensRecord) {
                doc.records.push_back(AdifRecord{doc.records.size() + 1, {}, {}});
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
            fieldName = FieldNameOf(tag);
        }
        stack.push_back(std::move(tag.name));
        if (opensRecord) {
            inRecord = true;
            recordDepth = stack.size();
        } else if (opensField) {
            inField = true;
            fieldValue.clear();
        }
    }
    if (inRecord) {
        fail("Der letzte Datensatz endet nicht mit </RECORD> und wird nicht übernommen.");
    }
    return doc;
}

}  // namespace kestrel
