#include "core/interchange/edi_export.h"

#include <algorithm>
#include <cctype>

#include "core/common/codepage.h"
#include "core/common/text.h"
#include "core/config/ini_file.h"
#include "core/config/station_settings.h"

// The header keys of an EDI file: their spelling, what each holds, and the values the
// station keeps for them in the settings file.

namespace kestrel {
namespace {

constexpr std::string_view kSettingsSection = "EDI";

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

}  // namespace

std::optional<std::string_view> CanonicalEdiKey(std::string_view key) {
    for (const std::string_view known : kEdiHeaderKeys) {
        if (EqualsNoCase(known, key)) {
            return known;
        }
    }
    return std::nullopt;
}

bool IsComputedEdiKey(std::string_view key) {
    const auto canonical = CanonicalEdiKey(key);
    return canonical && canonical->front() == 'C';
}

std::string_view EdiKeyDescription(std::string_view key) {
    static constexpr std::pair<std::string_view, std::string_view> kTexts[] = {
        {"TName", "Contest-Name"},
        {"TDate", "erster;letzter Tag (JJJJMMTT;JJJJMMTT)"},
        {"PCall", "Rufzeichen im Contest"},
        {"PWWLo", "eigener Locator"},
        {"PExch", "eigener Austausch (z. B. DOK)"},
        {"PAdr1", "Standort, Zeile 1"},
        {"PAdr2", "Standort, Zeile 2"},
        {"PSect", "Klasse (z. B. SINGLE, MULTI)"},
        {"PBand", "Band"},
        {"PClub", "Club, für den gewertet wird"},
        {"RName", "Name des Verantwortlichen"},
        {"RCall", "Rufzeichen des Verantwortlichen"},
        {"RAdr1", "Anschrift, Zeile 1"},
        {"RAdr2", "Anschrift, Zeile 2"},
        {"RPoCo", "Postleitzahl"},
        {"RCity", "Ort"},
        {"RCoun", "Land"},
        {"RPhon", "Telefon"},
        {"RHBBS", "E-Mail oder Home-BBS"},
        {"MOpe1", "Operatoren, Zeile 1"},
        {"MOpe2", "Operatoren, Zeile 2"},
        {"STXEq", "Sender"},
        {"SPowe", "Sendeleistung in W"},
        {"SRXEq", "Empfänger"},
        {"SAnte", "Antenne"},
        {"SAntH", "Antennenhöhe über Grund;über NN in m"},
    };
    for (const auto& [k, text] : kTexts) {
        if (k == key) {
            return text;
        }
    }
    return "aus den QSOs berechnet";
}

EdiHeader LoadEdiSettings(const std::string& baseDir) {
    const IniFile ini(SettingsPath(baseDir));
    EdiHeader header;
    if (!ini.Exists()) {
        return header;
    }
    for (const std::string_view key : kEdiHeaderKeys) {
        if (IsComputedEdiKey(key)) {
            continue;
        }
        std::string value = ini.ReadString(kSettingsSection, key, "");
        if (!value.empty()) {
            header.emplace(std::string(key), std::move(value));
        }
    }
    return header;
}

void SaveEdiSettings(const std::string& baseDir, const EdiHeader& header) {
    IniFile ini(SettingsPath(baseDir));
    for (const auto& [key, value] : header) {
        const auto canonical = CanonicalEdiKey(key);
        if (!canonical || IsComputedEdiKey(*canonical)) {
            continue;
        }
        if (ini.ReadString(kSettingsSection, *canonical, "") != value) {
            ini.WriteString(kSettingsSection, *canonical, value);
        }
    }
}

std::string MissingRequiredText(const std::vector<std::string_view>& keys) {
    if (keys.empty()) {
        return {};
    }
    std::string text = "Leer, aber von den IARU-Regeln verlangt:";
    for (const std::string_view key : keys) {
        text += " ";
        text += key;
        text += " (";
        text += EdiKeyDescription(key);
        text += ")";
        text += key == keys.back() ? "." : ",";
    }
    return Cp1252FromUtf8(text);
}

}  // namespace kestrel
