#pragma once
// What an ADIF record becomes in Kestrel's log: the QSO and the station's master data, as a
// save from the main window would file them.

#include <string>
#include <string_view>

#include "core/config/station_settings.h"
#include "core/interchange/adif_reader.h"
#include "core/store/records.h"

namespace kestrel {

// What ConvertAdifRecord fills in, all of it empty (zero) before.
struct ConvertedRecord {
    QsoRecord& qso;
    // Name, QTH, DOK, YL, locator, date and time, and the call without a suffix; the variant
    // is the planner's to give.
    MasterRecord& master;
    // The ADIF mode (and submode) filed as a Kestrel mode of another name.
    std::string& mappedFrom;
};

// The QSO record stands for, or why Kestrel cannot store it (UTF-8): false with why set.
// The own locator of a QSO without MY_GRIDSQUARE is the station's.
bool ConvertAdifRecord(const AdifRecord& record, const StationSettings& station,
                       const ConvertedRecord& out, std::string& why);

// Whether the conversion stores the text of this field of the record: the fields it reads text
// from, each unless a field it prefers is there.
bool IsStoredText(const AdifRecord& record, std::string_view name);

// The call a station's master record is filed under: without a suffix after "/".
std::string_view MasterCallOf(std::string_view call);

}  // namespace kestrel
