// ADX: ADIF as XML. Only what an ADX file needs of XML is read: elements with attributes,
// character references and the five predefined entities, comments, CDATA, processing
// instructions and declarations (skipped).

#include <charconv>
#include <unordered_map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/common/codepage.h"
#include "core/common/text.h"
#include "core/interchange/adif_document_builder.h"

namespace kestrel::adif_detail {
namespace {

// A tag as the file writes it: names in their own letter case, attribute values undecoded.
struct XmlTag {
    enum Kind { Open, Close, Empty } kind = Open;
    std::string_view name;
    bool upper = false;  // the name holds no a to z
    std::vector<std::pair<std::string_view, std::string_view>> attributes;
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

// Element names compare in any letter case.
bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && EqualsIgnoreCaseAscii(a, b);
}

bool IsXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Parses the inside of "<...>" (without the brackets). False when it is no tag.
bool ParseTag(std::string_view inside, XmlTag& tag) {
    tag.kind = XmlTag::Open;
    tag.attributes.clear();
    if (inside.starts_with("/")) {
        tag.kind = XmlTag::Close;
        inside.remove_prefix(1);
    } else if (inside.ends_with("/")) {
        tag.kind = XmlTag::Empty;
        inside.remove_suffix(1);
    }
    std::size_t i = 0;
    bool lower = false;
    while (i < inside.size() && !IsXmlSpace(inside[i])) {
        lower = lower || (inside[i] >= 'a' && inside[i] <= 'z');
        ++i;
    }
    tag.name = inside.substr(0, i);
    tag.upper = !lower;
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

// The decoded value of the tag's first attribute of that name (any letter case), appended to
// out; nothing when the tag has none.
void AppendAttribute(std::string& out, const XmlTag& tag, std::string_view upperName) {
    for (const auto& [name, value] : tag.attributes) {
        if (EqualsIgnoreCaseAscii(name, upperName)) {
            AppendDecoded(out, value);
            return;
        }
    }
}

// The record field an element inside RECORD stands for.
std::string_view FieldNameOf(const XmlTag& tag, AdifText& text) {
    std::string name;
    if (SameName(tag.name, "APP")) {
        name = "APP_";
        AppendAttribute(name, tag, "PROGRAMID");
        name += '_';
        AppendAttribute(name, tag, "FIELDNAME");
    } else if (SameName(tag.name, "USERDEF")) {
        AppendAttribute(name, tag, "FIELDNAME");
    } else {
        return tag.upper ? tag.name : text.UpperName(tag.name);
    }
    return text.Name(UpperCaseAscii(name));
}

// Tags with attributes by their text as written, with the field each opens: a file repeats
// the same few application fields in every record, whose tags are read and whose names are
// built once.
class TagsWithAttributes {
  public:
    explicit TagsWithAttributes(AdifText& text) : text_(text) {}

    // Reads the tag written (its inside, in the file's bytes) into tag as ParseTag does and
    // returns the field it opens; false when it is no tag.
    bool Read(std::string_view written, XmlTag& tag, std::string_view& field) {
        const auto known = byText_.find(written);
        if (known != byText_.end()) {
            tag.kind = known->second.kind;
            tag.name = known->second.name;
            tag.upper = false;
            tag.attributes.clear();
            field = known->second.field;
            return true;
        }
        if (!ParseTag(written, tag)) {
            return false;
        }
        field = FieldNameOf(tag, text_);
        byText_.emplace(written, Known{tag.kind, tag.name, field});
        return true;
    }

  private:
    struct Known {
        XmlTag::Kind kind;
        std::string_view name;
        std::string_view field;
    };
    AdifText& text_;
    std::unordered_map<std::string_view, Known> byText_;
};

// The text of the field being read: nearly always one run of the file's bytes without a
// reference, which the field can point at; decoded into a text of its own otherwise.
class FieldText {
  public:
    void Clear() {
        raw_ = {};
        decoded_.clear();
        ownText_ = false;
    }
    // Characters between tags, as the file has them.
    void AddChars(std::string_view chars) {
        if (!ownText_ && raw_.empty() && chars.find('&') == std::string_view::npos) {
            raw_ = chars;
            return;
        }
        Own();
        AppendDecoded(decoded_, chars);
    }
    // The inside of a CDATA section.
    void AddCdata(std::string_view text) {
        Own();
        decoded_.append(text);
    }
    // The value, UTF-8, and whether it lies in the file's bytes.
    [[nodiscard]] std::string_view View() const { return ownText_ ? decoded_ : raw_; }
    [[nodiscard]] bool InFile() const { return !ownText_; }

  private:
    void Own() {
        if (!ownText_) {
            decoded_.assign(raw_);
            ownText_ = true;
        }
    }
    std::string_view raw_;
    std::string decoded_;
    bool ownText_ = false;
};

// Where the construct opened before from ends (the index after close), or npos.
std::size_t EndOf(std::string_view text, std::size_t from, std::string_view close) {
    const std::size_t end = text.find(close, from);
    return end == std::string_view::npos ? end : end + close.size();
}

// Skips the comment, CDATA section or declaration at lt, which begins with "<!" or "<?", and
// hands the text of a CDATA section to field when a field is being read. Where the reading
// goes on; npos when the file ends inside it.
std::size_t SkipMarkup(std::string_view text, std::size_t lt, FieldText* field,
                       DocumentBuilder& out) {
    const std::string_view rest = text.substr(lt);
    if (rest.starts_with("<!--")) {
        const std::size_t end = EndOf(text, lt + 4, "-->");
        if (end == std::string_view::npos) {
            out.Problem("Ein XML-Kommentar endet nicht; der Rest der Datei wird nicht gelesen.");
        }
        return end;
    }
    if (rest.starts_with("<![CDATA[")) {
        const std::size_t end = EndOf(text, lt + 9, "]]>");
        if (end == std::string_view::npos) {
            out.Problem("Ein CDATA-Abschnitt endet nicht; der Rest der Datei wird nicht gelesen.");
        } else if (field != nullptr) {
            field->AddCdata(text.substr(lt + 9, end - 3 - lt - 9));
        }
        return end;
    }
    return EndOf(text, lt, ">");
}

// For a field whose opening tag, named name, ends before pos: when all it holds is text
// without a reference and then its closing tag written as the opening one, that text as
// value and where the closing tag ends; npos otherwise.
std::size_t SimpleFieldEnd(std::string_view text, std::size_t pos, std::string_view name,
                           std::string_view& value) {
    std::size_t end = pos;
    while (end < text.size() && text[end] != '<' && text[end] != '&') {
        ++end;
    }
    const std::size_t close = end + 2 + name.size();
    if (close < text.size() && text[end] == '<' && text[end + 1] == '/' &&
        text.compare(end + 2, name.size(), name) == 0 && text[close] == '>') {
        value = text.substr(pos, end - pos);
        return close + 1;
    }
    return std::string_view::npos;
}

}  // namespace

AdifDocument ReadAdx(std::string bytes, const AdifRecordTaker* take) {
    DocumentBuilder out(std::move(bytes), AdifFormat::Adx, take);
    const std::string_view text = out.Bytes();
    // The open elements by name as written; names compare in any letter case.
    std::vector<std::string_view> stack;
    bool inRecord = false;
    std::size_t recordDepth = 0;
    bool inField = false;
    std::string_view fieldName;
    FieldText field;
    TagsWithAttributes tagsWithAttributes(out.Text());
    XmlTag tag;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t lt = text.find('<', pos);
        const std::size_t charsEnd = lt == std::string_view::npos ? text.size() : lt;
        if (inField && stack.size() == recordDepth + 1 && charsEnd > pos) {
            field.AddChars(text.substr(pos, charsEnd - pos));
        }
        if (lt == std::string_view::npos) {
            break;
        }
        // Comments, CDATA and declarations all begin with "<!" or "<?"; elements never do.
        const char second = lt + 1 < text.size() ? text[lt + 1] : '\0';
        if (second == '!' || second == '?') {
            pos = SkipMarkup(text, lt, inField && stack.size() == recordDepth + 1 ? &field : nullptr,
                             out);
            if (pos == std::string_view::npos) {
                break;
            }
            continue;
        }
        const std::size_t gt = text.find('>', lt);
        if (gt == std::string_view::npos) {
            out.Problem("Ein XML-Element endet nicht; der Rest der Datei wird nicht gelesen.");
            break;
        }
        pos = gt + 1;
        const std::string_view written = text.substr(lt + 1, gt - lt - 1);
        // The field an opening tag stands for, when it is known already.
        std::string_view opens;
        const bool read = written.find(' ') == std::string_view::npos
                              ? ParseTag(written, tag)
                              : tagsWithAttributes.Read(written, tag, opens);
        if (!read) {
            out.Problem("Unlesbares XML-Element " + Quoted(text.substr(lt, gt - lt + 1)) +
                        " wird übersprungen.");
            continue;
        }
        if (tag.kind == XmlTag::Close) {
            if (stack.empty() || !SameName(stack.back(), tag.name)) {
                out.Problem("Schließendes Element " + Quoted(UpperCaseAscii(tag.name)) +
                            " passt nicht zum offenen; es wird übersprungen.");
                continue;
            }
            stack.pop_back();
            if (inField && stack.size() == recordDepth) {
                out.AddField(fieldName, out.Value(fieldName, field.View(), true, field.InFile()));
                inField = false;
            } else if (inRecord && stack.size() == recordDepth - 1) {
                inRecord = false;
                out.CloseRecord(pos);
                if (out.Stopped()) {
                    break;
                }
            }
            continue;
        }
        const bool opensField = inRecord && !inField && stack.size() == recordDepth;
        const bool opensRecord = !inRecord && SameName(tag.name, "RECORD") &&
                                 !stack.empty() && SameName(stack.back(), "RECORDS");
        if (tag.kind == XmlTag::Empty) {
            if (opensField) {
                out.AddField(opens.empty() ? FieldNameOf(tag, out.Text()) : opens,
                             std::string_view());
            } else if (opensRecord) {
                out.CloseRecord(pos);
                if (out.Stopped()) {
                    break;
                }
            }
            continue;
        }
        if (stack.size() >= 64) {
            out.Problem(
                "Die XML-Elemente sind zu tief geschachtelt; der Rest der Datei wird nicht "
                "gelesen.");
            break;
        }
        if (opensField) {
            fieldName = opens.empty() ? FieldNameOf(tag, out.Text()) : opens;
            // Nearly every field is <NAME>text</NAME> without a reference in its text: taken
            // at once, as the steps below would take it.
            std::string_view value;
            const std::size_t end = SimpleFieldEnd(text, pos, tag.name, value);
            if (end != std::string_view::npos) {
                out.AddField(fieldName, out.Value(fieldName, value, true, true));
                pos = end;
                continue;
            }
        }
        stack.push_back(tag.name);
        if (opensRecord) {
            inRecord = true;
            recordDepth = stack.size();
        } else if (opensField) {
            inField = true;
            field.Clear();
        }
    }
    if (inRecord) {
        out.Problem("Der letzte Datensatz endet nicht mit </RECORD> und wird nicht übernommen.");
        out.DropOpenFields();
    }
    return out.Finish();
}

}  // namespace kestrel::adif_detail
