// Tabulon: the evaluation ("Auswertung") of the current log as an HTML page.
//
// Kestrel starts it from "&Add On's" with the base directory as the only argument. It reads
// the log that Kestrel.ini names, writes BaseDir/Auswertung.htm and hands the page to the
// desktop's open action. Nothing in the log is changed.

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <string>

#include "core/common/codepage.h"
#include "core/common/errors.h"
#include "core/common/file_io.h"
#include "core/extras/log_evaluation.h"

namespace {

std::string LocalTimeText() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%d.%m.%Y %H:%M", &local);
    return text;
}

// The desktop's open action, detached: the page stays open after Tabulon ends, and the path
// is one argument to xdg-open, never a shell word. The grandchild is adopted by init, so no
// zombie is left behind.
void OpenDetached(const std::string& path) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        if (::fork() == 0) {
            ::execlp("xdg-open", "xdg-open", path.c_str(), static_cast<char*>(nullptr));
        }
        ::_exit(0);
    }
    if (child > 0) {
        ::waitpid(child, nullptr, 0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '\0') {
        std::fputs(
            "Aufruf: Tabulon BASISVERZEICHNIS\n"
            "Schreibt die Auswertung des aktuellen Logs nach "
            "BASISVERZEICHNIS/Auswertung.htm.\n",
            stderr);
        return 2;
    }
    std::string baseDir = argv[1];
    if (!baseDir.ends_with('/')) {
        baseDir += '/';
    }
    // Tests and scripts that only want the page set TABULON_NO_OPEN.
    const bool open = std::getenv("TABULON_NO_OPEN") == nullptr;
    try {
        const kestrel::LogEvaluation evaluation = kestrel::EvaluateLog(baseDir);
        const std::string page = kestrel::RenderEvaluationHtml(evaluation, LocalTimeText());
        const std::string path = baseDir + kestrel::kEvaluationFileName;
        kestrel::ReplaceFile(path, page);
        std::printf("Auswertung geschrieben: %s\n", path.c_str());
        if (open) {
            OpenDetached(path);
        }
    } catch (const kestrel::IoError& e) {
        std::fprintf(stderr, "Tabulon: E/A-Fehler %d\n", e.ErrorNumber());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Tabulon: %s\n", kestrel::Cp1252ToUtf8(e.what()).c_str());
        return 1;
    }
    return 0;
}
