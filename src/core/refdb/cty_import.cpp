#include "core/refdb/cty_import.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "core/common/codepage.h"
#include "core/common/text.h"

namespace kestrel {
namespace {

constexpr std::size_t kNameColumns = 26;
constexpr std::size_t kPrefixColumn = 34;  // 1-based
constexpr std::size_t kHeaderFields = 8;   // name, CQ, ITU, continent, lat, lon, offset, prefix

struct Entry {
    std::string prefix;
    std::string name;
    bool exactCall = false;
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// "DL(14)[28]" -> "DL": zone, position, continent and time offset overrides follow the
// prefix and mean nothing to a prefix match.
std::string_view WithoutOverrides(std::string_view token) {
    const std::size_t end = token.find_first_of("([<{~");
    return end == std::string_view::npos ? token : token.substr(0, end);
}

std::string WithoutBlanks(std::string_view text) {
    std::string result;
    for (const char c : text) {
        if (!IsBlank(c)) {
            result += c;
        }
    }
    return result;
}

std::size_t FirstNonBlank(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    return first == std::string_view::npos ? text.size() : first;
}

std::size_t LineOf(std::string_view text, std::size_t offset) {
    return static_cast<std::size_t>(std::count(text.begin(), text.begin() + offset, '\n')) + 1;
}

// Most exact calls in the country file only carry a zone override and name the country the
// prefixes already give. In a prefix match an exact call also claims every longer call that
// begins with it, so each one kept can only do harm beyond its own call: keep only those that
// change the country of their call. Expects prefixes before exact calls, shorter first.
void DropRedundantExactCalls(std::vector<Entry>& entries) {
    std::unordered_map<std::string, std::string> countryOfPrefix;
    for (const Entry& e : entries) {
        if (!e.exactCall) {
            countryOfPrefix[e.prefix] = e.name;  // a later line of the same prefix wins
        }
    }
    std::erase_if(entries, [&](const Entry& e) {
        if (!e.exactCall) {
            return false;
        }
        for (std::size_t n = e.prefix.size(); n > 0; --n) {
            const auto it = countryOfPrefix.find(e.prefix.substr(0, n));
            if (it != countryOfPrefix.end()) {
                return it->second == e.name;
            }
        }
        return false;
    });
}

}  // namespace

CountryNames ParseCountryNames(std::string_view table) {
    CountryNames names;
    std::size_t number = 0;
    std::size_t start = 0;
    while (start < table.size()) {
        std::size_t end = table.find('\n', start);
        if (end == std::string_view::npos) {
            end = table.size();
        }
        ++number;
        const std::string_view line = TrimAscii(table.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.front() == '#') {
            continue;
        }
        const std::size_t semicolon = line.find(';');
        const std::string_view prefix =
            semicolon == std::string_view::npos ? line : TrimAscii(line.substr(0, semicolon));
        const std::string_view name = semicolon == std::string_view::npos
                                          ? std::string_view()
                                          : TrimAscii(line.substr(semicolon + 1));
        if (prefix.empty() || name.empty()) {
            throw CtyFormatError(Cp1252FromUtf8("Ländernamen: Zeile " + std::to_string(number) +
                                                " ist nicht \"Präfix;Name\""));
        }
        names.insert_or_assign(std::string(prefix), std::string(name));
    }
    return names;
}

DxccConversion ConvertCtyToDxcc(std::string_view cty, const CountryNames& names) {
    DxccConversion result;
    std::vector<Entry> entries;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = cty.find(';', start);
        const std::string_view record =
            cty.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (end == std::string_view::npos) {
            if (!TrimAscii(record).empty()) {
                throw CtyFormatError(
                    Cp1252FromUtf8("Länderdatei: der Eintrag ab Zeile " +
                                   std::to_string(LineOf(cty, start + FirstNonBlank(record))) +
                                   " endet nicht mit \";\""));
            }
            break;
        }
        // The header is eight fields ended by ":", the prefix list follows.
        std::size_t fieldEnd = 0;
        std::size_t fields = 0;
        std::string_view name;
        std::string_view primaryPrefix;
        for (std::size_t pos = 0; fields < kHeaderFields; ++fields) {
            fieldEnd = record.find(':', pos);
            if (fieldEnd == std::string_view::npos) {
                break;
            }
            if (fields == 0) {
                name = TrimAscii(record.substr(0, fieldEnd));
            }
            if (fields == kHeaderFields - 1) {
                primaryPrefix = TrimAscii(record.substr(pos, fieldEnd - pos));
            }
            pos = fieldEnd + 1;
        }
        if (fields < kHeaderFields || name.empty()) {
            throw CtyFormatError(Cp1252FromUtf8(
                "Länderdatei: Zeile " + std::to_string(LineOf(cty, start + FirstNonBlank(record))) +
                " ist kein Länder-Eintrag (Name und sieben weitere Felder mit \":\" erwartet)"));
        }
        start = end + 1;
        if (primaryPrefix.starts_with('*')) {
            continue;
        }
        ++result.countries;
        if (const auto named = names.find(primaryPrefix); named != names.end()) {
            name = named->second;
            ++result.renamed;
        }
        const std::string prefixList = WithoutBlanks(record.substr(fieldEnd + 1));
        std::size_t tokenStart = 0;
        while (tokenStart <= prefixList.size()) {
            std::size_t comma = prefixList.find(',', tokenStart);
            if (comma == std::string::npos) {
                comma = prefixList.size();
            }
            std::string_view token =
                std::string_view(prefixList).substr(tokenStart, comma - tokenStart);
            tokenStart = comma + 1;
            const bool exact = token.starts_with('=');
            if (exact) {
                token.remove_prefix(1);
            }
            const std::string prefix = UpperCaseAscii(WithoutOverrides(token));
            // A call sign holds a digit; "=VERSION" and the like only label the file.
            if (prefix.empty() ||
                (exact && prefix.find_first_of("0123456789") == std::string::npos)) {
                continue;
            }
            entries.push_back({prefix, std::string(name), exact});
        }
    }

    // Shorter prefixes before the longer ones that extend them, exact calls last: with the
    // last-match rule the most specific line wins.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.exactCall != b.exactCall) {
            return !a.exactCall;
        }
        if (a.prefix.size() != b.prefix.size()) {
            return a.prefix.size() < b.prefix.size();
        }
        return a.prefix < b.prefix;
    });
    DropRedundantExactCalls(entries);
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [](const Entry& a, const Entry& b) {
                                  return a.exactCall == b.exactCall && a.prefix == b.prefix &&
                                         a.name == b.name;
                              }),
                  entries.end());
    for (const Entry& e : entries) {
        (e.exactCall ? result.exactCalls : result.prefixes) += 1;
        result.text += PadRight(Left(e.name, kNameColumns), ' ', kPrefixColumn - 1);
        result.text += e.prefix;
        result.text += "\r\n";
    }
    return result;
}

}  // namespace kestrel
