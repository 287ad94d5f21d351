// kestrel-cli status: the logbook status of the current log.

#include "cli/cli_command.h"
#include "core/common/codepage.h"
#include "core/common/text.h"
#include "core/logview/logbook_status.h"

namespace kestrel::cli {
namespace {

const CommandRegistration kStatus([](CLI::App& app) {
    Command command;
    command.subcommand = app.add_subcommand(
        "status", "Dateien, Anzahl der Datensätze und erstes/letztes Datum des aktuellen Logs");
    command.run = [](const CliContext& context) {
        const LogbookStatus status = ReadLogbookStatus(context.CurrentLog());
        const auto row = [](const char* caption, const std::string& value) {
            PrintLine(PadRight(Cp1252FromUtf8(caption), ' ', 24) + value);
        };
        row("Logbuch-Datei", status.logFileName);
        row("Anzahl der Datensätze", status.qsoCount);
        row("Erster Datensatz vom", status.firstQsoDate);
        row("Letzter Datensatz vom", status.lastQsoDate);
        row("Stammdaten-Datei", status.masterFileName);
        row("Anzahl der Datensätze", status.masterCount);
        row("Erster Datensatz vom", status.firstMasterDate);
        row("Letzter Datensatz vom", status.lastMasterDate);
        if (status.error) {
            PrintError(*status.error);
            return 1;
        }
        return 0;
    };
    return command;
});

}  // namespace
}  // namespace kestrel::cli
