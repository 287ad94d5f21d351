// kestrel-cli dxcc CALL, dok DOK and import-cty FILE: the reference databases in
// DatenBanken/ as the main window uses them, and the refresh of the DXCC database.

#include <cerrno>
#include <filesystem>
#include <optional>

#include "cli/cli_command.h"
#include "core/common/codepage.h"
#include "core/common/errors.h"
#include "core/common/file_io.h"
#include "core/common/text.h"
#include "core/refdb/cty_import.h"
#include "core/refdb/dok_import.h"
#include "core/refdb/dok_lookup.h"
#include "core/refdb/dxcc_lookup.h"

namespace kestrel::cli {
namespace {

void RequireDatabase(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        throw CliFailure{"Datenbank " + Cp1252ToUtf8(path) + " fehlt"};
    }
}

// The whole file. A missing one is a CliFailure that names it; one that cannot be read is the
// IoError with its path and reason.
std::string ReadInputFile(const std::string& path) {
    // A country file or a DOK list is a few hundred kilobytes.
    constexpr std::size_t kMaxInputSize = 64 * 1024 * 1024;
    std::optional<std::string> text = ReadWholeFile(path, kMaxInputSize);
    if (!text) {
        throw CliFailure{path + " kann nicht gelesen werden: " +
                         Cp1252ToUtf8(ErrorReasonText(ENOENT))};
    }
    return std::move(*text);
}

const CommandRegistration kDxcc([](CLI::App& app) {
    static std::string call;
    Command command;
    command.subcommand =
        app.add_subcommand("dxcc", "DXCC-Land eines Rufzeichens aus DatenBanken/Kestrel.dxcc");
    command.subcommand->add_option("CALL", call, "Rufzeichen")->required();
    command.run = [](const CliContext& context) {
        // The call field of the main window turns letters to capitals before the look-up.
        const std::string text = UpperCaseAscii(Cp1252FromUtf8(call));
        const std::string path = DxccDatabasePath(context.baseDir);
        RequireDatabase(path);
        const std::optional<std::string> caption = LookupDxcc(context.baseDir, text);
        if (!caption) {
            PrintLine(Cp1252FromUtf8("Kein Land für ") + text + " in " + path);
            return 1;
        }
        PrintLine(std::string(TrimAscii(*caption)));
        return 0;
    };
    return command;
});

const CommandRegistration kDok([](CLI::App& app) {
    static std::string dok;
    Command command;
    command.subcommand =
        app.add_subcommand("dok", "Ortsverband (OV) eines DOK aus DatenBanken/Kestrel.dok");
    command.subcommand->add_option("DOK", dok, "DOK, z. B. B01")->required();
    command.run = [](const CliContext& context) {
        const std::string text = UpperCaseAscii(Cp1252FromUtf8(dok));
        const std::string path = DokDatabasePath(context.baseDir);
        RequireDatabase(path);
        const std::optional<std::string> caption = LookupDok(context.baseDir, text);
        if (!caption) {
            PrintLine(Cp1252FromUtf8("Kein OV für ") + text + " in " + path);
            return 1;
        }
        PrintLine(std::string(TrimAscii(*caption)));
        return 0;
    };
    return command;
});

const CommandRegistration kImportCty([](CLI::App& app) {
    static std::string ctyFile;
    static std::string output;
    static std::string namesFile;
    Command command;
    command.subcommand = app.add_subcommand(
        "import-cty", "Wandelt die Länderdatei cty.dat in DatenBanken/Kestrel.dxcc um");
    command.subcommand
        ->add_option("CTY", ctyFile, "Länderdatei, z. B. /usr/share/hamradio-files/cty.dat")
        ->required();
    command.subcommand->add_option(
        "-o,--output", output, "Zieldatei (Vorgabe: DatenBanken/Kestrel.dxcc im Basisverzeichnis)");
    command.subcommand->add_option(
        "--namen", namesFile,
        "Tabelle der Ländernamen (Vorgabe: DatenBanken/Laendernamen.txt im Basisverzeichnis)");
    command.run = [](const CliContext& context) {
        const std::string cty = ReadInputFile(ctyFile);
        // The country file names the countries in English; the table gives the names the
        // program shows. Without the table the English names stay.
        std::string namesPath = namesFile;
        const std::string shippedNames = Cp1252ToUtf8(context.baseDir + kCountryNamesRelativePath);
        std::error_code ec;
        if (namesPath.empty() && std::filesystem::exists(shippedNames, ec)) {
            namesPath = shippedNames;
        }
        const CountryNames names =
            namesPath.empty() ? CountryNames{} : ParseCountryNames(ReadInputFile(namesPath));
        const DxccConversion conversion = ConvertCtyToDxcc(cty, names);
        if (conversion.prefixes == 0) {
            throw CliFailure{ctyFile + " enthält keine Präfixe; " +
                             "die DXCC-Datenbank bleibt unverändert"};
        }
        std::string target =
            output.empty() ? DxccDatabasePath(context.baseDir) : Cp1252FromUtf8(output);
        std::filesystem::create_directories(std::filesystem::path(target).parent_path(), ec);
        ReplaceFile(target, conversion.text);
        PrintLine(std::to_string(conversion.countries) + Cp1252FromUtf8(" Länder, ") +
                  std::to_string(conversion.prefixes) + Cp1252FromUtf8(" Präfixe, ") +
                  std::to_string(conversion.exactCalls) + " Einzelrufzeichen nach " + target +
                  " geschrieben");
        if (!names.empty() && conversion.renamed < conversion.countries) {
            PrintLine(std::to_string(conversion.countries - conversion.renamed) +
                      Cp1252FromUtf8(" Länder ohne Eintrag in der Namenstabelle behalten den "
                                     "englischen Namen der Länderdatei"));
        }
        return 0;
    };
    return command;
});

const CommandRegistration kImportDok([](CLI::App& app) {
    static std::string listFile;
    static std::string output;
    Command command;
    command.subcommand = app.add_subcommand(
        "import-dok", "Wandelt eine DOK-Liste (Tabelle mit Kopfzeile) in DatenBanken/Kestrel.dok um");
    command.subcommand
        ->add_option("LISTE", listFile,
                     "DOK-Liste: Spalten \"DOK\" und \"Ortsverband\", getrennt durch \";\", "
                     "Tabulator oder \",\"")
        ->required();
    command.subcommand->add_option(
        "-o,--output", output, "Zieldatei (Vorgabe: DatenBanken/Kestrel.dok im Basisverzeichnis)");
    command.run = [](const CliContext& context) {
        const DokConversion conversion = ConvertDokList(ReadInputFile(listFile));
        if (conversion.clubs == 0) {
            throw CliFailure{listFile + " nennt keinen Ortsverband; " +
                             "die DOK-Datenbank bleibt unverändert"};
        }
        const std::string target =
            output.empty() ? DokDatabasePath(context.baseDir) : Cp1252FromUtf8(output);
        std::error_code ec;
        std::filesystem::create_directories(
            std::filesystem::path(Cp1252ToUtf8(target)).parent_path(), ec);
        ReplaceFile(target, conversion.text);
        PrintLine(std::to_string(conversion.clubs) + Cp1252FromUtf8(" Ortsverbände nach ") +
                  target + " geschrieben");
        return 0;
    };
    return command;
});

}  // namespace
}  // namespace kestrel::cli
