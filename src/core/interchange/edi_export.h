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

// What the log keeps beside a QSO for a contest (the QSO extras file): numbers as decimal
// text, "" when not kept.
struct QsoContestData {
    std::string contest;   // the contest's name
    std::string sent;      // the number sent
    std::string received;  // the number received
    std::string exchange;  // the exchange text received
};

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
    // Parallel to the QSOs (empty: the log keeps none). Where a QSO has them, its numbers and
    // exchange come from here; an older log's QSO falls back to the first number of its info
    // text, the master data's DOK and its place in the file.
    std::vector<QsoContestData> contestData;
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
    // Everything a contest robot would refuse or score differently, one German line each
    // (Windows-1252): no contest period, a band that does not match PBand, a missing header
    // key, then per QSO in file order a locator missing or not six characters, a received
    // number missing, a duplicate, a contest QSO outside the period.
    std::vector<std::string> findings;
};

// The distance the contest rules count between two six-character locators, in km: the great
// circle between the square centres at 111.2 km per degree. nullopt unless both are
// Maidenhead locators. The log's own QRB uses its own constant; this one is the robots'.
std::optional<double> ContestDistanceKm(std::string_view ownLocator, std::string_view otherLocator);

// The German warning for missing required keys ("" when none is missing).
std::string MissingRequiredText(const std::vector<std::string_view>& keys);

// The contest period from TDate ("yyyymmdd;yyyymmdd"), first minute to last; nullopt when the
// text is not of that form.
std::optional<std::pair<std::int64_t, std::int64_t>> EdiPeriodOfTDate(std::string_view tdate);

// The limits an export keeps to: the options' from and to, else (neither given) the days
// TDate names.
struct ContestPeriod {
    std::optional<std::int64_t> from;
    std::optional<std::int64_t> to;
};
ContestPeriod ContestPeriodOf(const EdiOptions& options);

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

// The contest data kept beside each QSO of the log (QSO extras file), parallel to qsos: a QSO
// whose kept line no longer matches it (edited elsewhere) gets none.
std::vector<QsoContestData> ReadQsoContestData(const LogPaths& log,
                                               std::span<const QsoRecord> qsos);

// The text in 7-bit ASCII, as contest robots read it: German umlauts and sharp s written out
// (ä -> ae, ß -> ss), every other character above 127 and every control character but CR and
// LF as "?".
std::string Ascii7(std::string_view cp1252);

// Reads the log and the numbers kept beside it; DXCC countries from the base directory's database, read once for all calls.
EdiExport ExportEdi(const LogPaths& log, const StationSettings& station, const EdiOptions& options,
                    const std::string& baseDir);

}  // namespace kestrel
