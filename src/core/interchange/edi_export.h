#pragma once
// Contest log export in the EDI form (REG1TEST;1) that VHF/UHF contest managers take: one
// band over a date-time range, with the claimed score worked out as the contest robots do it
// (the IARU Region 1 distance rule: 111.2 km per degree of arc between the locator centres,
// cut to whole kilometres, plus one point; multipliers 1).

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/config/station_settings.h"
#include "core/store/log_paths.h"
#include "core/store/records.h"

namespace kestrel {

// The header keys of a REG1TEST file in their order.
inline constexpr std::array<std::string_view, 36> kEdiHeaderKeys = {
    "TName", "TDate", "PCall", "PWWLo", "PExch", "PAdr1", "PAdr2", "PSect", "PBand",
    "PClub", "RName", "RCall", "RAdr1", "RAdr2", "RPoCo", "RCity", "RCoun", "RPhon",
    "RHBBS", "MOpe1", "MOpe2", "STXEq", "SPowe", "SRXEq", "SAnte", "SAntH", "CQSOs",
    "CQSOP", "CWWLs", "CWWLB", "CExcs", "CExcB", "CDXCs", "CDXCB", "CToSc", "CODXC"};

// The header key as the file spells it ("psect" -> "PSect"); nullopt for an unknown key.
std::optional<std::string_view> CanonicalEdiKey(std::string_view key);
// The claimed-score keys (CQSOs ... CODXC): always worked out from the QSOs, never set.
bool IsComputedEdiKey(std::string_view key);
// What a key holds, in German, for the dialog and the help.
std::string_view EdiKeyDescription(std::string_view key);

// Header values by their canonical key; an empty value leaves the key to its default.
using EdiHeader = std::map<std::string, std::string, std::less<>>;

// The station and contest keys of the "[EDI]" section of Kestrel.ini (Windows-1252), the
// claimed-score keys left out. An absent file or section gives an empty header.
EdiHeader LoadEdiSettings(const std::string& baseDir);
// Writes the given keys into "[EDI]" (only those whose stored value differs), keeping every
// other line of the file as it is.
void SaveEdiSettings(const std::string& baseDir, const EdiHeader& header);

struct EdiOptions {
    std::string band;  // Kestrel's band name, e.g. "2m"
    // Inclusive limits as yyyymmddhhmm; none means open.
    std::optional<std::int64_t> from;
    std::optional<std::int64_t> to;
    // TName; when empty, the contest name of the first exported QSO's remark ("Contest: ...").
    std::string contestName;
    // Header values over the defaults from the station settings (Windows-1252). Callers merge
    // the "[EDI]" settings and the user's entries in; claimed-score keys are refused.
    EdiHeader header;
};

// "dd.MM.yyyy" or "dd.MM.yyyy hh:mm" as yyyymmddhhmm. A date alone is the day's first minute,
// or its last one when endOfDay is set. nullopt for anything else.
std::optional<std::int64_t> ParseEdiDateTime(std::string_view text, bool endOfDay);

// The band as REG1TEST spells it in PBand ("145 MHz", "435 MHz", "1,3 GHz"); nullopt for the
// short-wave bands, which have no REG1TEST contests.
std::optional<std::string_view> EdiBandName(std::string_view kestrelBand);

// The DXCC country of a call, or nullopt when unknown.
using DxccResolver = std::function<std::optional<std::string>(std::string_view call)>;
// The DXCC countries of many calls, one for each call in its order.
using DxccBatchResolver =
    std::function<std::vector<std::optional<std::string>>(std::span<const std::string> calls)>;

struct EdiExport {
    std::string content;  // Windows-1252, CRLF line ends
    std::size_t qsoCount = 0;
    std::size_t duplicates = 0;
    std::int64_t points = 0;
    std::vector<std::string> problems;  // German, Windows-1252
    // Keys the IARU Region 1 contest rules ask for that stayed empty, in file order.
    std::vector<std::string_view> missingRequired;
};

// The distance the contest rules count between two six-character locators, in km: the great
// circle between the square centres at 111.2 km per degree. nullopt unless both are
// Maidenhead locators. The log's own QRB uses its own constant; this one is the robots'.
std::optional<double> ContestDistanceKm(std::string_view ownLocator, std::string_view otherLocator);

// The German warning for missing required keys ("" when none is missing).
std::string MissingRequiredText(const std::vector<std::string_view>& keys);

// Throws InterchangeError when the band has no contest name, no QSO falls in the range or the
// header sets an unknown or a claimed-score key.
EdiExport BuildEdiExport(std::span<const QsoRecord> qsos, std::span<const MasterRecord> masters,
                         const StationSettings& station, const EdiOptions& options,
                         const DxccResolver& dxcc);
// The same with the countries of all distinct calls asked for at once, in the order of their
// first QSOs.
EdiExport BuildEdiExportResolvingAll(std::span<const QsoRecord> qsos,
                                     std::span<const MasterRecord> masters,
                                     const StationSettings& station, const EdiOptions& options,
                                     const DxccBatchResolver& dxcc);

// Reads the log; DXCC countries from the base directory's database, read once for all calls.
EdiExport ExportEdi(const LogPaths& log, const StationSettings& station, const EdiOptions& options,
                    const std::string& baseDir);

}  // namespace kestrel
