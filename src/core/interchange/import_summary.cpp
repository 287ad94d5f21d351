// The import's summary as the operator reads it.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/common/codepage.h"
#include "core/interchange/adif_import.h"

namespace kestrel {
namespace {

// "U+0142" for each character Windows-1252 has not, so that a line in the log's character
// set can still show the original text exactly.
std::string ShownInCp1252(std::string_view utf8) {
    std::string out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = b < 0x80                ? 1
                                   : (b & 0xE0) == 0xC0    ? 2
                                   : (b & 0xF0) == 0xE0    ? 3
                                   : (b & 0xF8) == 0xF0    ? 4
                                                           : 1;
        const std::string_view one = utf8.substr(i, length);
        const bool whole =
            one.size() == length &&
            std::all_of(one.begin() + 1, one.end(),
                        [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; });
        if (b >= 0x80 && (length == 1 || !whole)) {
            // Not UTF-8, or a character cut off: the byte itself.
            char code[8];
            std::snprintf(code, sizeof code, "<%02X>", static_cast<unsigned>(b));
            out += code;
            ++i;
            continue;
        }
        const std::string cp1252 = Cp1252FromUtf8(one);
        if (Cp1252ToUtf8(cp1252) == one) {
            out += cp1252;
        } else {
            char32_t cp = length == 1 ? b : b & (0x7F >> length);
            for (std::size_t k = 1; k < one.size(); ++k) {
                cp = (cp << 6) | (static_cast<unsigned char>(one[k]) & 0x3F);
            }
            char code[16];
            std::snprintf(code, sizeof code, "<U+%04X>", static_cast<unsigned>(cp));
            out += code;
        }
        i += length;
    }
    return out;
}

}  // namespace

std::vector<std::string> FormatImportSummary(const ImportSummary& s) {
    std::vector<std::string> lines;
    if (s.cancelled) {
        lines.push_back("Import abgebrochen: es wurde nichts importiert.");
    } else {
        lines.push_back("Importiert: " + std::to_string(s.imported) + " von " +
                        std::to_string(s.records) + " QSOs, " + std::to_string(s.newMasters) +
                        " neue Stammdatensätze");
        lines.push_back("Übersprungen (schon im Log oder doppelt in der Datei): " +
                        std::to_string(s.duplicates));
        lines.push_back("Abgewiesen: " + std::to_string(s.refused.size()));
        for (const auto& [from, count] : s.mappedModes) {
            lines.push_back("Betriebsart " + from +
                            " als Digi übernommen: " + std::to_string(count));
        }
    }
    for (std::string& line : lines) {
        line = Cp1252FromUtf8(line);
    }
    if (!s.cancelled && !s.changedTexts.empty()) {
        lines.push_back(Cp1252FromUtf8(
            "An den Zeichensatz des Logs (Windows-1252) angepasst, nicht darstellbare Zeichen "
            "als \"?\" gespeichert: " +
            std::to_string(s.changedTexts.size()) + " Texte"));
        for (const ImportTextChange& c : s.changedTexts) {
            lines.push_back(Cp1252FromUtf8("  Datensatz " + std::to_string(c.recordNumber)) +
                            " (" + c.call + "), " + c.field + ": '" + c.stored +
                            Cp1252FromUtf8("' statt '") + ShownInCp1252(c.original) + "'");
        }
    }
    if (!s.cancelled) {
        for (const ImportRefusal& r : s.refused) {
            lines.push_back(Cp1252FromUtf8("  Datensatz " + std::to_string(r.recordNumber)) +
                            (r.call.empty() ? std::string() : " (" + r.call + ")") + ": " +
                            r.reason);
        }
    }
    for (const std::string& p : s.readProblems) {
        lines.push_back(Cp1252FromUtf8("Hinweis: ") + p);
    }
    return lines;
}

}  // namespace kestrel
