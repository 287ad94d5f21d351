// Start-up cost of the program on a full log: lays out a base directory with a log of 65,535
// QSOs, starts the program there and waits for the X server to map its main window (an event,
// not polling, so the measure carries no extra X connections), then reads the resident memory
// three seconds later. Usage: startup_probe PROGRAM [RUNS]; needs DISPLAY (e.g. Xvfb).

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

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: startup_probe PROGRAM KESTRELDLL [RUNS]\n");
        return 2;
    }
    const std::string program = argv[1];
    const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
    test::TempBaseDir dir;
    MakeFullLog(dir, argv[2]);

    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    std::vector<double> shown;
    std::vector<long> rss;
    for (int run = 0; run < runs; ++run) {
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
        shown.push_back(ms);
        rss.push_back(ResidentKiB(pid));
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        std::printf("run %d: main window mapped after %.1f ms, resident %.1f MiB 3 s later\n",
                    run + 1, ms, static_cast<double>(rss.back()) / 1024.0);
    }
    std::sort(shown.begin(), shown.end());
    std::sort(rss.begin(), rss.end());
    std::printf("median of %d runs on 65,535 QSOs: %.1f ms to the mapped window, %.1f MiB resident\n",
                runs, shown[shown.size() / 2], static_cast<double>(rss[rss.size() / 2]) / 1024.0);
    XCloseDisplay(display);
    return 0;
}
