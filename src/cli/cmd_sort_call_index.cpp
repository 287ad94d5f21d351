// kestrel-cli sort-call-index FILE: sorts a call index file through the service library,
// bound from DLL/ by name exactly as any outside caller binds it.

#include <cerrno>

#include "cli/cli_command.h"
#include "core/common/codepage.h"
#include "core/common/errors.h"
#include "core/common/service_library.h"

namespace kestrel::cli {
namespace {

std::string SortFailureText(int err) {
    switch (err) {
        case EFBIG:
            return "mehr als 100000 Datensätze; die Datei bleibt unverändert";
        case EIO:
            return "die Dateilänge ist kein Vielfaches von 20 Bytes oder die Datei ist nicht lesbar; "
                   "die Datei bleibt unverändert";
        default:
            return "E/A-Fehler " + std::to_string(err) + " (" + Cp1252ToUtf8(ErrorReasonText(err)) +
                   "); die Datei bleibt unverändert";
    }
}

const CommandRegistration kSort([](CLI::App& app) {
    static std::string file;
    Command command;
    command.subcommand = app.add_subcommand(
        "sort-call-index", "Sortiert eine Call-Index-Datei (20-Byte-Sätze) über DLL/KestrelDLL.so");
    command.subcommand->add_option("FILE", file, "die zu sortierende Datei")->required();
    command.run = [](const CliContext& context) {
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
            throw CliFailure{file + ": " + SortFailureText(err)};
        }
        PrintLine(Cp1252FromUtf8(file + ": sortiert"));
        return 0;
    };
    return command;
});

}  // namespace
}  // namespace kestrel::cli
