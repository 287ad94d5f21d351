#pragma once
// The evaluation ("Auswertung") of one log that the add-on Tabulon writes: contacts per band
// and mode, locator fields and squares, the best distance per band, DOKs and DXCC countries.
// Texts are Windows-1252 like every core text; the page is written as UTF-8.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/config/station_settings.h"

namespace kestrel {

struct BestDistance {
    std::int32_t km = 0;
    std::string call;
    std::string locator;
    std::string datum;
};

struct NamedCount {
    std::string name;
    std::string detail;  // the club of a DOK; empty otherwise
    std::int32_t qsos = 0;
};

struct LogEvaluation {
    std::string myCall;
    std::string myLocator;
    std::string logPath;
    std::int32_t qsoCount = 0;
    std::string firstDate;
    std::string lastDate;
    // Bands and modes in the order of the program's lists; only those with contacts.
    std::vector<std::string> bands;
    std::vector<std::string> modes;
    std::map<std::pair<std::string, std::string>, std::int32_t> bandMode;  // (band, mode)
    std::map<std::string, std::int32_t> fields;                            // "JO" -> contacts
    std::map<std::string, std::int32_t> squares;                           // "JO62" -> contacts
    std::int32_t withoutLocator = 0;
    std::map<std::string, BestDistance> bestDistance;  // by band
    std::vector<NamedCount> doks;                      // by DOK
    std::vector<NamedCount> countries;                 // most contacts first
    std::int32_t unknownCountry = 0;
};

// Reads the log that "Kestrel.ini" in baseDir names, with its master data and the reference
// databases. A missing log gives an evaluation of no contacts; a missing settings file throws
// KestrelError with a German message, read errors IoError.
LogEvaluation EvaluateLog(const std::string& baseDir);

// The evaluation as a complete HTML page (UTF-8).
std::string RenderEvaluationHtml(const LogEvaluation& evaluation, const std::string& createdAt);

inline constexpr const char* kEvaluationFileName = "Auswertung.htm";

}  // namespace kestrel
