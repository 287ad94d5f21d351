// kestrel-cli list: the whole current log in the list windows' line format.

#include "cli/cli_command.h"
#include "core/logview/line_format.h"
#include "core/store/qso_file.h"

namespace kestrel::cli {
namespace {

const CommandRegistration kList([](CLI::App& app) {
    Command command;
    command.subcommand =
        app.add_subcommand("list", "Alle QSOs des aktuellen Logs in der Zeilenform der Log-Liste");
    command.run = [](const CliContext& context) {
        const LogPaths log = context.CurrentLog();
        // A file written elsewhere may hold more records than the 16-bit numbers reach; the
        // list shows what the program can address.
        const std::int64_t count = std::min<std::int64_t>(CountQsos(log), kMaxRecordsPerFile);
        for (std::int64_t p = 0; p < count; ++p) {
            QsoRecord record;
            ReadQso(log, static_cast<std::uint16_t>(p), record);
            // Position p of the log is QSO number p + 1, as the log list numbers it.
            PrintLine(FormatListLine(record, static_cast<std::uint32_t>(p + 1)));
        }
        return 0;
    };
    return command;
});

}  // namespace
}  // namespace kestrel::cli
