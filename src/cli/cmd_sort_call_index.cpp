// kestrel-cli sort-call-index FILE: sorts a call index file through the service library,
// bound from DLL/ by name exactly as any outside caller binds it.

#include <cctype>
#include <cerrno>
#include <filesystem>

#include "cli/cli_command.h"
#include "core/common/codepage.h"
#include "core/common/errors.h"
#include "core/common/service_library.h"

namespace kestrel::cli {
namespace {

std::string SortFailureText(int err, const std::string& file) {
    switch (err) {
        case EFBIG:
            return "mehr als 100000 Datensätze; die Datei bleibt unverändert";
        case EIO: {
            std::error_code ec;
            const auto size = std::filesystem::file_size(file, ec);
            const std::string length =
                ec ? std::string() : " (" + std::to_string(size) + " Bytes)";
            return "die Dateilänge" + length +
                   " ist kein Vielfaches von 20 Bytes, der Länge eines Call-Index-Satzes, oder die "
                   "Datei ist nicht lesbar; die Datei bleibt unverändert";
        }
        default:
            return "E/A-Fehler " + std::to_string(err) + " (" + Cp1252ToUtf8(ErrorReasonText(err)) +
                   "); die Datei bleibt unverändert";
    }
}

// The log's own record files are no call index files. A log index whose length happens to be a
// multiple of 20 bytes (every fifth record count) would be "sorted" into garbage, so these are
// refused by their name before the library sees them.
std::string OwnRecordFileText(const std::string& file) {
    std::string ext = std::filesystem::path(file).extension().string();
    for (char& c : ext) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (ext == ".LID") {
        return "ist ein Log-Index (.LID) mit Sätzen zu 28 Bytes; sort-call-index sortiert "
               "Call-Index-Dateien mit Sätzen zu 20 Bytes. Die Datei bleibt unverändert.";
    }
    if (ext == ".LOG" || ext == ".STD") {
        return "ist eine Logdatei des Programms (" + ext.substr(1) +
               "), keine Call-Index-Datei mit Sätzen zu 20 Bytes. Die Datei bleibt unverändert.";
    }
    return {};
}

const CommandRegistration kSort([](CLI::App& app) {
    static std::string file;
    Command command;
    command.subcommand = app.add_subcommand(
        "sort-call-index", "Sortiert eine Call-Index-Datei (20-Byte-Sätze) über DLL/KestrelDLL.so");
    command.subcommand->add_option("FILE", file, "die zu sortierende Datei")->required();
    command.run = [](const CliContext& context) {
        if (const std::string why = OwnRecordFileText(file); !why.empty()) {
            throw CliFailure{file + " " + why};
        }
        const std::string path = context.baseDir + kServiceLibraryPath;
        std::string why;
        const auto library = SharedLibrary::Open(path, &why);
        if (!library) {
            throw CliFailure{"Dienstbibliothek " + Cp1252ToUtf8(path) + " nicht ladbar: " + why};
        }
        const auto sort =
            reinterpret_cast<SortiereCallIndexFn>(library->Symbol("SortiereCallIndex"));
        if (sort == nullptr) {
            throw CliFailure{"Dienstbibliothek ohne SortiereCallIndex: " + Cp1252ToUtf8(path)};
        }
        errno = 0;
        sort(file.c_str());
        const int err = errno;
        if (err != 0) {
            throw CliFailure{file + ": " + SortFailureText(err, file)};
        }
        PrintLine(Cp1252FromUtf8(file + ": sortiert"));
        return 0;
    };
    return command;
});

}  // namespace
}  // namespace kestrel::cli
