// The record readers on files of any length and content, and the exporters over whatever
// records they give.

#include "core/common/clock.h"
#include "core/common/errors.h"
#include "core/config/station_settings.h"
#include "core/interchange/adif_export.h"
#include "core/interchange/edi_export.h"
#include "core/interchange/log_snapshot.h"
#include "core/store/master_file.h"
#include "core/store/qso_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrel;
    const std::string_view input = fuzz::AsView(data, size);
    const LogPaths log = BuildLogPaths(fuzz::ScratchDir(), "DL9XYZ");
    std::filesystem::create_directories(fuzz::ScratchDir() + "Log");
    // The same bytes as each of the three files, so every reader sees them.
    fuzz::WriteFile(log.logPath, input);
    fuzz::WriteFile(log.lidPath, input);
    fuzz::WriteFile(log.stdPath, input);

    (void)CountQsos(log);
    (void)CountMasters(log);
    QsoRecord q;
    ReadQso(log, 0, q);
    MasterRecord m;
    ReadMaster(log, 0, m);
    (void)ReadLogIndex(log);
    const auto qsos = ReadAllQsos(log);
    const auto masters = ReadAllMasters(log);

    StationSettings station;
    station.myCall = "DL9XYZ";
    station.myLocator = "JO62QM";
    const FixedClock clock(DateToValue({2026, 1, 2}), 0.25);
    (void)BuildAdifExport(qsos, masters, station, clock, AdifFormat::Adi);
    (void)BuildAdifExport(qsos, masters, station, clock, AdifFormat::Adx);
    EdiOptions options;
    options.band = qsos.empty() ? std::string("2m") : qsos.front().band.Str();
    try {
        (void)BuildEdiExport(qsos, masters, station, options, {});
    } catch (const KestrelError&) {
        // No QSOs on the band, or a band without contests: refused with a message.
    }
    return 0;
}
