// The ADIF reader on anything, then what the import makes of it, exported and read back: the
// export of whatever the import accepted must read back without a single complaint.

#include <cstdlib>

#include "core/common/clock.h"
#include "core/interchange/adif_export.h"
#include "core/interchange/adif_import.h"
#include "core/interchange/adif_reader.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrel;
    const std::string_view input = fuzz::AsView(data, size);
    (void)ParseAdi(input);
    (void)ParseAdx(input);
    const AdifDocument doc = ParseAdif(input);

    StationSettings station;
    station.myCall = "DL9XYZ";
    station.myLocator = "JO62QM";
    const ImportPlan plan = PlanAdifImport(doc, {}, {}, station);
    if (plan.qsos.size() + plan.summary.duplicates + plan.summary.refused.size() !=
        doc.records.size()) {
        std::abort();
    }
    const FixedClock clock(DateToValue({2026, 1, 2}), 0.25);
    for (const AdifFormat format : {AdifFormat::Adi, AdifFormat::Adx}) {
        const AdifExport e = BuildAdifExport(plan.qsos, plan.masters, station, clock, format);
        const AdifDocument back = ParseAdif(e.content);
        if (!back.problems.empty() || back.records.size() != plan.qsos.size()) {
            std::abort();
        }
    }
    return 0;
}
