#pragma once
// ADIF export of a whole log, as ADI (ASCII) or ADX (XML with the full text in the
// international fields). Fields ADIF has no name for travel as APP_KESTREL_* so that an
// export read back into Kestrel gives the same log.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/clock.h"
#include "core/config/station_settings.h"
#include "core/interchange/adif_reader.h"
#include "core/store/log_paths.h"
#include "core/store/records.h"

namespace kestrel {

struct AdifExport {
    std::string content;  // the file's bytes
    std::size_t qsoCount = 0;
    // One German line per QSO field that could not be written (Windows-1252).
    std::vector<std::string> problems;
};

// The format the file name asks for: ".adi" or ".adx" in any letter case.
std::optional<AdifFormat> AdifFormatOfFileName(std::string_view path);

// The export of these QSOs; each QSO's master record is masters[qso.masterIndex].
// CREATED_TIMESTAMP comes from the clock (UTC by the station's hour offset).
AdifExport BuildAdifExport(std::span<const QsoRecord> qsos, std::span<const MasterRecord> masters,
                           const StationSettings& station, const Clock& clock, AdifFormat format);

// Reads the whole log and builds its export.
AdifExport ExportAdif(const LogPaths& log, const StationSettings& station, const Clock& clock,
                      AdifFormat format);

// The same export written to a file as it is built (through a temporary file that replaces
// path when complete, as ReplaceFile does), without holding the whole text in memory;
// content stays empty. Throws IoError; an older file of that name survives a failure.
AdifExport ExportAdifToFile(const LogPaths& log, const StationSettings& station,
                            const Clock& clock, AdifFormat format, const std::string& path);

}  // namespace kestrel
