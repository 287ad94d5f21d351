// kestrel-cli import-adif, export-adif and export-edi: the log exchanged with other programs
// and submitted to contests.

#include <iostream>
#include <tuple>

#include "cli/cli_command.h"
#include "core/common/codepage.h"
#include "core/common/file_io.h"
#include "core/interchange/adif_export.h"
#include "core/interchange/adif_import.h"
#include "core/interchange/cabrillo_export.h"
#include "core/interchange/edi_export.h"

namespace kestrel::cli {
namespace {

void PrintUtf8(const std::string& utf8) {
    std::cout << utf8 << '\n';
}

const CommandRegistration kImportAdif([](CLI::App& app) {
    static std::string file;
    Command command;
    command.subcommand = app.add_subcommand(
        "import-adif", "Importiert eine ADIF-Datei (ADI oder ADX) in das aktuelle Log");
    command.subcommand->add_option("FILE", file, "ADIF-Datei")->required();
    command.run = [](const CliContext& context) {
        const StationSettings station = context.Settings();
        const ImportSummary summary = ImportAdifFile(context.CurrentLog(), station, file);
        for (const std::string& line : FormatImportSummary(summary)) {
            PrintLine(line);
        }
        return 0;
    };
    return command;
});

const CommandRegistration kExportAdif([](CLI::App& app) {
    static std::string file;
    Command command;
    command.subcommand = app.add_subcommand(
        "export-adif", "Exportiert das aktuelle Log als ADIF (.adi oder .adx nach Dateiendung)");
    command.subcommand->add_option("FILE", file, "Zieldatei, Endung .adi oder .adx")->required();
    command.run = [](const CliContext& context) {
        const auto format = AdifFormatOfFileName(file);
        if (!format) {
            throw CliFailure{"Unbekannte Dateiendung bei '" + file +
                             "': bitte .adi (ADIF-Text) oder .adx (ADIF-XML) angeben.",
                             kUsageError};
        }
        const StationSettings station = context.Settings();
        const std::unique_ptr<Clock> logClock = context.LogClock();
        const Clock& clock = *logClock;
        const AdifExport result =
            ExportAdifToFile(context.CurrentLog(), station, clock, *format, file);
        for (const std::string& problem : result.problems) {
            PrintError(problem);
        }
        PrintUtf8("Exportiert: " + std::to_string(result.qsoCount) + " QSOs nach " + file +
                  (*format == AdifFormat::Adi ? " (ADI)" : " (ADX)"));
        return 0;
    };
    return command;
});

const CommandRegistration kExportEdi([](CLI::App& app) {
    static std::string band;
    static std::string from;
    static std::string to;
    static std::string name;
    static std::vector<std::string> headers;
    static std::string file;
    static bool check = false;
    Command command;
    command.subcommand =
        app.add_subcommand("export-edi", "Exportiert ein Band als EDI-Contest-Log (REG1TEST;1)");
    command.subcommand->add_flag(
        "--check", check,
        "nur prüfen: jede Beanstandung auf einer Zeile, Rückgabe 1 bei Beanstandungen; schreibt "
        "nichts");
    command.subcommand->add_option("--band", band, "Band, z. B. 2m oder 70cm")->required();
    command.subcommand->add_option("--from", from, "ab \"TT.MM.JJJJ\" oder \"TT.MM.JJJJ hh:mm\"");
    command.subcommand->add_option("--to", to, "bis \"TT.MM.JJJJ\" oder \"TT.MM.JJJJ hh:mm\"");
    command.subcommand->add_option("--name", name,
                                   "Contest-Name (Vorgabe: aus der Bemerkung \"Contest: ...\")");
    command.subcommand->add_option(
        "--header", headers,
        "Kopfzeile SCHLÜSSEL=WERT, z. B. PSect=SINGLE oder SPowe=100 (mehrfach erlaubt; "
        "Vorgabe: Abschnitt [EDI] in Kestrel.ini)")
        ->allow_extra_args(false);
    command.subcommand->add_option("FILE", file, "Zieldatei, z. B. contest.edi");
    command.run = [](const CliContext& context) {
        if (file.empty() && !check) {
            throw CliFailure{"export-edi: Zieldatei fehlt (oder --check angeben).", kUsageError};
        }
        EdiOptions options;
        // The [EDI] section first, then what the command line says.
        options.header = LoadEdiSettings(context.baseDir);
        for (const std::string& entry : headers) {
            const std::size_t eq = entry.find('=');
            const auto key = eq == std::string::npos ? std::nullopt
                                                     : CanonicalEdiKey(entry.substr(0, eq));
            if (!key) {
                throw CliFailure{"--header '" + entry +
                                     "': erwartet SCHLÜSSEL=WERT mit einer EDI-Kopfzeile von "
                                     "TName bis SAntH, z. B. PSect=SINGLE.",
                                 kUsageError};
            }
            if (IsComputedEdiKey(*key)) {
                throw CliFailure{"--header '" + entry + "': " + std::string(*key) +
                                     " wird aus den QSOs berechnet und lässt sich nicht setzen.",
                                 kUsageError};
            }
            options.header[std::string(*key)] = Cp1252FromUtf8(entry.substr(eq + 1));
        }
        options.band = Cp1252FromUtf8(band);
        options.contestName = Cp1252FromUtf8(name);
        const auto limit = [](const std::string& text, bool endOfDay, const char* option) {
            std::optional<std::int64_t> value;
            if (!text.empty()) {
                value = ParseEdiDateTime(Cp1252FromUtf8(text), endOfDay);
                if (!value) {
                    throw CliFailure{std::string(option) + " '" + text +
                                     "' ist kein Datum der Form TT.MM.JJJJ oder TT.MM.JJJJ hh:mm.",
                                     kUsageError};
                }
            }
            return value;
        };
        options.from = limit(from, false, "--from");
        options.to = limit(to, true, "--to");
        const StationSettings station = context.Settings();
        const EdiExport result = ExportEdi(context.CurrentLog(), station, options, context.baseDir);
        if (check) {
            for (const std::string& finding : result.findings) {
                PrintLine(finding);
            }
            return result.findings.empty() ? 0 : 1;
        }
        if (!options.from && !options.to &&
            !EdiPeriodOfTDate(options.header.count("TDate") ? options.header["TDate"] : "")) {
            throw CliFailure{"Kein Contest-Zeitraum: bitte --from und --to angeben (oder "
                             "--header TDate=JJJJMMTT;JJJJMMTT); es wurde nichts geschrieben.",
                             1};
        }
        ReplaceFile(file, result.content);
        for (const std::string& problem : result.problems) {
            PrintError(problem);
        }
        if (!result.missingRequired.empty()) {
            PrintError(Cp1252FromUtf8("Warnung: ") + MissingRequiredText(result.missingRequired));
        }
        PrintUtf8("Exportiert: " + std::to_string(result.qsoCount) + " QSOs (davon " +
                  std::to_string(result.duplicates) + " doppelt), " +
                  std::to_string(result.points) + " Punkte nach " + file);
        return 0;
    };
    return command;
});

const CommandRegistration kExportCabrillo([](CLI::App& app) {
    static std::string band;
    static std::string from;
    static std::string to;
    static std::string name;
    static std::string file;
    Command command;
    command.subcommand = app.add_subcommand(
        "export-cabrillo", "Exportiert einen Contest als Cabrillo 3.0 (UKW-Bänder 50 bis 24G)");
    command.subcommand->add_option("--band", band, "nur dieses Band, z. B. 2m (Vorgabe: alle)");
    command.subcommand->add_option("--from", from, "ab \"TT.MM.JJJJ\" oder \"TT.MM.JJJJ hh:mm\"")
        ->required();
    command.subcommand->add_option("--to", to, "bis \"TT.MM.JJJJ\" oder \"TT.MM.JJJJ hh:mm\"")
        ->required();
    command.subcommand->add_option("--name", name, "Contest-Name, z. B. DARC-UKW");
    command.subcommand->add_option("FILE", file, "Zieldatei, z. B. contest.log")->required();
    command.run = [](const CliContext& context) {
        EdiOptions options;
        options.header = LoadEdiSettings(context.baseDir);
        options.band = Cp1252FromUtf8(band);
        options.contestName = Cp1252FromUtf8(name);
        for (auto [text, endOfDay, option, target] :
             {std::tuple{&from, false, "--from", &options.from},
              std::tuple{&to, true, "--to", &options.to}}) {
            *target = ParseEdiDateTime(Cp1252FromUtf8(*text), endOfDay);
            if (!*target) {
                throw CliFailure{std::string(option) + " '" + *text +
                                     "' ist kein Datum der Form TT.MM.JJJJ oder TT.MM.JJJJ hh:mm.",
                                 kUsageError};
            }
        }
        const CabrilloExport result =
            ExportCabrillo(context.CurrentLog(), context.Settings(), options);
        ReplaceFile(file, result.content);
        PrintUtf8("Exportiert: " + std::to_string(result.qsoCount) + " QSOs, " +
                  std::to_string(result.points) + " Punkte nach " + file);
        return 0;
    };
    return command;
});

}  // namespace
}  // namespace kestrel::cli
