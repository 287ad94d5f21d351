// Start-up cost of the program on a full log: lays out a base directory with a log of 65,535
// QSOs, starts the program there and waits for the X server to map its main window (an event,
// not polling, so the measure carries no extra X connections), then reads the resident memory
// three seconds later; the same for a bare Qt window started the same way, alternating run by
// run, and prints the ratio of the medians and the difference in resident memory (targets:
// within 1.3 times and 8 MiB), and the median of the run-by-run ratios, which a slow moment of
// the shared machine disturbs less. Each further REFERENCE (the bare window showing one line of
// text; the one showing the main window's menu titles and first-frame fonts) is started in the
// same turn, and the probe prints what it costs over the bare window and the program's ratio to
// it, as a guide to how much of the rest is the program's own.
// Usage: startup_probe PROGRAM KESTRELDLL BAREWINDOW [RUNS [REFERENCE...]]; needs DISPLAY
// (e.g. Xvfb).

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

double Mib(long kib) {
    return static_cast<double>(kib) / 1024.0;
}

double MedianMs(const std::vector<Start>& starts) {
    std::vector<double> ms;
    for (const Start& s : starts) {
        ms.push_back(s.ms);
    }
    return Median(ms);
}

double MedianMib(const std::vector<Start>& starts) {
    std::vector<long> kib;
    for (const Start& s : starts) {
        kib.push_back(s.rssKiB);
    }
    return Mib(Median(kib));
}

// Median of the ratios of starts made in the same turn.
double MedianRatio(const std::vector<Start>& a, const std::vector<Start>& b) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        ratios.push_back(a[i].ms / b[i].ms);
    }
    return Median(ratios);
}

std::string Name(const std::string& path) {
    return std::filesystem::path(path).filename().string();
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
    const std::vector<std::string> references(argv + std::min(argc, 5), argv + argc);
    test::TempBaseDir dir;
    MakeFullLog(dir, argv[2]);

    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    std::vector<Start> kestrel;
    std::vector<Start> bareWindow;
    std::vector<std::vector<Start>> referenceStarts(references.size());
    for (int run = 0; run < runs; ++run) {
        const Start b = StartOnce(display, bare, dir);
        const Start k = StartOnce(display, program, dir);
        bareWindow.push_back(b);
        kestrel.push_back(k);
        std::printf("run %d: Kestrel %.1f ms, %.1f MiB; bare Qt window %.1f ms, %.1f MiB", run + 1,
                    k.ms, Mib(k.rssKiB), b.ms, Mib(b.rssKiB));
        for (std::size_t r = 0; r < references.size(); ++r) {
            const Start t = StartOnce(display, references[r], dir);
            referenceStarts[r].push_back(t);
            std::printf("; %s %.1f ms, %.1f MiB", Name(references[r]).c_str(), t.ms,
                        Mib(t.rssKiB));
        }
        std::printf("\n");
    }
    const double ms = MedianMs(kestrel);
    const double bareMs = MedianMs(bareWindow);
    const double mib = MedianMib(kestrel);
    const double bareMib = MedianMib(bareWindow);
    std::printf("median of %d runs on 65,535 QSOs: %.1f ms to the mapped window, %.1f MiB resident\n",
                runs, ms, mib);
    std::printf("bare Qt window: %.1f ms, %.1f MiB; ratio %.2f (run by run: median %.2f), "
                "%+.1f MiB\n",
                bareMs, bareMib, ms / bareMs, MedianRatio(kestrel, bareWindow), mib - bareMib);
    for (std::size_t r = 0; r < references.size(); ++r) {
        const std::vector<Start>& ref = referenceStarts[r];
        const double refMs = MedianMs(ref);
        const double refMib = MedianMib(ref);
        std::printf("%s: %.1f ms, %.1f MiB (%.2f times the bare window, run by run %.2f; "
                    "%+.1f MiB); Kestrel to it: ratio %.2f (run by run %.2f), %+.1f MiB\n",
                    Name(references[r]).c_str(), refMs, refMib, refMs / bareMs,
                    MedianRatio(ref, bareWindow), refMib - bareMib, ms / refMs,
                    MedianRatio(kestrel, ref), mib - refMib);
    }
    XCloseDisplay(display);
    return 0;
}
