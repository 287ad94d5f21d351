#include "core/logview/logbook_status.h"

#include <cstdint>

#include "core/common/errors.h"
#include "core/common/text.h"
#include "core/store/master_file.h"
#include "core/store/qso_file.h"

namespace kestrel {

LogbookStatus ReadLogbookStatus(const LogPaths& log) {
    LogbookStatus status;
    status.logFileName = StripPath(log.logPath);
    status.masterFileName = StripPath(log.stdPath);
    try {
        const auto qsos = CountQsos(log);
        // The real count: a full log of 65,536 QSOs must not show up as empty.
        status.qsoCount = std::to_string(qsos);
        const auto masters = CountMasters(log);
        status.masterCount = std::to_string(masters);
        // Records are read one by one, each opening its file, so a file that changed between
        // the steps still shows what it held at that step.
        QsoRecord qso;
        ReadQso(log, 0, qso);
        status.firstQsoDate = qso.datum.Str();
        const auto lastQso = CountQsos(log);
        qso = QsoRecord{};
        if (lastQso > 0) {
            ReadQso(log, static_cast<std::uint16_t>(lastQso - 1), qso);
        }
        status.lastQsoDate = qso.datum.Str();
        MasterRecord master;
        ReadMaster(log, 0, master);
        status.firstMasterDate = master.datum.Str();
        const auto lastMaster = CountMasters(log);
        master = MasterRecord{};
        if (lastMaster > 0) {
            ReadMaster(log, static_cast<std::uint16_t>(lastMaster - 1), master);
        }
        status.lastMasterDate = master.datum.Str();
    } catch (const KestrelError& e) {
        status.error = e.what();
    }
    return status;
}

}  // namespace kestrel
