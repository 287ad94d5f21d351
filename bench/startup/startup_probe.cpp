// Start-up cost of the program on a full log: lays out a base directory with a log of 65,535
// QSOs, starts the program there and waits for the X server to map its main window (an event,
// not polling, so the measure carries no extra X connections), then reads the resident memory
// three seconds later; the same for a bare Qt window started the same way, alternating run by
// run, and prints the ratio of the medians and the difference in resident memory (targets:
// within 1.3 times and 8 MiB). With TEXTWINDOW (the bare window showing one line edit and one
// label) it also prints what any text costs over the bare window, and the program's ratio to
// that window, as a guide to how much of the rest is the program's own.
// Usage: startup_probe PROGRAM KESTRELDLL BAREWINDOW [RUNS [TEXTWINDOW]]; needs DISPLAY (e.g.
// Xvfb).

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/config/station_settings.h"
#include "core/store/qso_file.h"
#include "core/store/records.h"
#include "support/temp_dir.h"

namespace {

using namespace kestrel;

void MakeFullLog(const test::TempBaseDir& dir, const std::string& kestrelDll) {
    namespace fs = std::filesystem;
    fs::create_directory(dir.Path() / "DLL");
    fs::copy_file(kestrelDll, dir.Path() / "DLL" / "KestrelDLL.so");
    test::WriteBytes(dir.Path() / "Kestrel.ini",
                     "[General]\nMyCall=DL1BEN\nMyDok=B01\nUTC=0\n[Logs]\nDL1BEN=JO62QM\n");
    const LogPaths log = BuildLogPaths(dir.Base(), "DL1BEN");
    std::vector<QsoRecord> records(65'535);
    std::vector<LogIndexRecord> index(records.size());
    MasterRecord master;
    master.call = "DK0XY";
    master.variant = 1;
    for (std::size_t i = 0; i < records.size(); ++i) {
        auto& q = records[i];
        q.call = "DK" + std::to_string(i % 3000) + "XY";
        SetQsoDate(q, "15.12.2026");
        SetQsoStartTime(q, "18:30");
        q.band = "2m";
        q.bandIndex = 1;
        q.mode = "SSB";
        q.masterVariant = 1;
        index[i] = MakeLogIndexRecord(static_cast<std::uint16_t>(i), q);
    }
    test::WriteBytes(log.logPath, std::string(reinterpret_cast<const char*>(records.data()),
                                              records.size() * sizeof(QsoRecord)));
    test::WriteBytes(log.lidPath, std::string(reinterpret_cast<const char*>(index.data()),
                                              index.size() * sizeof(LogIndexRecord)));
    test::WriteBytes(log.stdPath, std::string(reinterpret_cast<const char*>(&master), sizeof master));
}

bool IsMainWindow(Display* display, Window w) {
    char* name = nullptr;
    if (XFetchName(display, w, &name) == 0 || name == nullptr) {
        return false;
    }
    const bool match = std::strstr(name, "Kestrel") != nullptr;
    XFree(name);
    return match;
}

long ResidentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}

struct Start {
    double ms;
    long rssKiB;
};

// Starts the program in dir, waits for its window to be mapped and reads its resident memory
// three seconds later.
Start StartOnce(Display* display, const std::string& program, const test::TempBaseDir& dir) {
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, True);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.Path().c_str()) != 0) {
            _exit(127);
        }
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    double ms = -1;
    while (ms < 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify && IsMainWindow(display, event.xmap.window)) {
            ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count();
        }
    }
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const long rss = ResidentKiB(pid);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return {ms, rss};
}

template <typename T>
T Median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: startup_probe PROGRAM KESTRELDLL BAREWINDOW [RUNS [TEXTWINDOW]]\n");
        return 2;
    }
    const std::string program = argv[1];
    const std::string bare = argv[3];
    const int runs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 5;
    const std::string text = argc > 5 ? argv[5] : "";
    test::TempBaseDir dir;
    MakeFullLog(dir, argv[2]);

    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    std::vector<double> shown;
    std::vector<long> rss;
    std::vector<double> bareShown;
    std::vector<long> bareRss;
    std::vector<double> textShown;
    std::vector<long> textRss;
    for (int run = 0; run < runs; ++run) {
        const Start b = StartOnce(display, bare, dir);
        const Start k = StartOnce(display, program, dir);
        bareShown.push_back(b.ms);
        bareRss.push_back(b.rssKiB);
        shown.push_back(k.ms);
        rss.push_back(k.rssKiB);
        std::printf("run %d: Kestrel %.1f ms, %.1f MiB; bare Qt window %.1f ms, %.1f MiB", run + 1,
                    k.ms, static_cast<double>(k.rssKiB) / 1024.0, b.ms,
                    static_cast<double>(b.rssKiB) / 1024.0);
        if (!text.empty()) {
            const Start t = StartOnce(display, text, dir);
            textShown.push_back(t.ms);
            textRss.push_back(t.rssKiB);
            std::printf("; with text %.1f ms, %.1f MiB", t.ms,
                        static_cast<double>(t.rssKiB) / 1024.0);
        }
        std::printf("\n");
    }
    const double ms = Median(shown);
    const double bareMs = Median(bareShown);
    const double mib = static_cast<double>(Median(rss)) / 1024.0;
    const double bareMib = static_cast<double>(Median(bareRss)) / 1024.0;
    std::printf("median of %d runs on 65,535 QSOs: %.1f ms to the mapped window, %.1f MiB resident\n",
                runs, ms, mib);
    std::printf("bare Qt window: %.1f ms, %.1f MiB; ratio %.2f, %+.1f MiB\n", bareMs, bareMib,
                ms / bareMs, mib - bareMib);
    if (!text.empty()) {
        const double textMs = Median(textShown);
        const double textMib = static_cast<double>(Median(textRss)) / 1024.0;
        std::printf("bare Qt window with one line of text: %.1f ms, %.1f MiB (%.2f times the bare "
                    "window, %+.1f MiB); Kestrel to it: ratio %.2f, %+.1f MiB\n",
                    textMs, textMib, textMs / bareMs, textMib - bareMib, ms / textMs,
                    mib - textMib);
    }
    XCloseDisplay(display);
    return 0;
}
