#pragma once
// Contest log export in the EDI form (REG1TEST;1) that VHF/UHF contest managers take: one
// band over a date-time range, with the claimed score worked out as the contest robot does it
// (one point per km plus one, multipliers 1).

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/config/station_settings.h"
#include "core/store/log_paths.h"
#include "core/store/records.h"

namespace kestrel {

struct EdiOptions {
    std::string band;  // Kestrel's band name, e.g. "2m"
    // Inclusive limits as yyyymmddhhmm; none means open.
    std::optional<std::int64_t> from;
    std::optional<std::int64_t> to;
    // TName; when empty, the contest name of the first exported QSO's remark ("Contest: ...").
    std::string contestName;
};

// "dd.MM.yyyy" or "dd.MM.yyyy hh:mm" as yyyymmddhhmm. A date alone is the day's first minute,
// or its last one when endOfDay is set. nullopt for anything else.
std::optional<std::int64_t> ParseEdiDateTime(std::string_view text, bool endOfDay);

// The contest rules' name of a Kestrel band ("144 MHz", "1,3 GHz"); nullopt for the
// short-wave bands, which have no REG1TEST contests.
std::optional<std::string_view> EdiBandName(std::string_view kestrelBand);

// The DXCC country of a call, or nullopt when unknown.
using DxccResolver = std::function<std::optional<std::string>(std::string_view call)>;

struct EdiExport {
    std::string content;  // Windows-1252, CRLF line ends
    std::size_t qsoCount = 0;
    std::size_t duplicates = 0;
    std::int64_t points = 0;
    std::vector<std::string> problems;  // German, Windows-1252
};

// Throws InterchangeError when the band has no contest name or no QSO falls in the range.
EdiExport BuildEdiExport(std::span<const QsoRecord> qsos, std::span<const MasterRecord> masters,
                         const StationSettings& station, const EdiOptions& options,
                         const DxccResolver& dxcc);

// Reads the log; DXCC countries from the base directory's database.
EdiExport ExportEdi(const LogPaths& log, const StationSettings& station, const EdiOptions& options,
                    const std::string& baseDir);

}  // namespace kestrel
