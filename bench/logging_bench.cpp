// The work of one key press in the main window on a full log: the call lookup (DXCC look-up
// over the shipped database plus a scan of the log index of 65,535 QSOs), for a call near the
// end of the log and for a call never worked, against a raw read of the same index and
// database bytes in the same run (target: within 2 times). And saving a contact for a known
// call with F12, flush included.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "core/common/clock.h"
#include "core/common/datetime.h"
#include "core/common/keys.h"
#include "core/session/main_window.h"
#include "core/store/master_file.h"
#include "core/store/qso_file.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

class SilentPrompts final : public Prompts {
public:
    MasterDecision AskMasterData() override { return MasterDecision::Change; }
    FieldChoice AskFieldChoice() override { return FieldChoice::None; }
    bool AskOwnLocator(std::string&) override { return false; }
    bool ConfirmExit() override { return false; }
};

// A base directory with the shipped DXCC database and a log of `qsos` QSOs over 2,000
// stations; the station "DL9END" is worked once, near the end.
struct FullLog {
    explicit FullLog(int qsos) {
        namespace fs = std::filesystem;
        fs::create_directory(dir.Path() / "DatenBanken");
        fs::copy_file(fs::path(KESTREL_SOURCE_DIR) / "data" / "DatenBanken" / "Kestrel.dxcc",
                      dir.Path() / "DatenBanken" / "Kestrel.dxcc");
        settings.myCall = "DL1BEN";
        settings.myLocator = "JO62QM";
        const LogPaths log = BuildLogPaths(dir.Base(), settings.myCall);
        std::vector<QsoRecord> records(static_cast<std::size_t>(qsos));
        std::vector<LogIndexRecord> index(records.size());
        std::vector<MasterRecord> masters(2'000);
        for (std::size_t m = 0; m < masters.size(); ++m) {
            masters[m].call = "DK" + std::to_string(m) + "XY";
            masters[m].name = "Name " + std::to_string(m);
            masters[m].variant = 1;
        }
        masters.back().call = "DL9END";
        for (std::size_t i = 0; i < records.size(); ++i) {
            auto& q = records[i];
            const std::size_t m = i + 100 == records.size() ? masters.size() - 1 : i % (masters.size() - 1);
            q.call = masters[m].call.View();
            q.masterIndex = static_cast<std::int32_t>(m);
            q.masterVariant = 1;
            SetQsoDate(q, "15.12.2026");
            SetQsoStartTime(q, "18:30");
            q.band = "2m";
            q.bandIndex = 1;
            q.mode = "SSB";
            q.locator = "JO50AB";
            index[i] = MakeLogIndexRecord(static_cast<std::uint16_t>(i), q);
        }
        test::WriteBytes(log.logPath, std::string(reinterpret_cast<const char*>(records.data()),
                                                  records.size() * sizeof(QsoRecord)));
        test::WriteBytes(log.lidPath, std::string(reinterpret_cast<const char*>(index.data()),
                                                  index.size() * sizeof(LogIndexRecord)));
        test::WriteBytes(log.stdPath, std::string(reinterpret_cast<const char*>(masters.data()),
                                                  masters.size() * sizeof(MasterRecord)));
        window = std::make_unique<MainWindow>(dir.Base(), settings, clock, prompts, map);
        window->StartUp();
        window->ActivateMainWindow();
    }

    // Reads the index and the DXCC database the way a plain program would.
    [[nodiscard]] std::size_t RawRead() const {
        std::size_t total = 0;
        std::vector<char> buf(1 << 16);
        for (const auto& path : {BuildLogPaths(dir.Base(), settings.myCall).lidPath,
                                 dir.Base() + "DatenBanken/Kestrel.dxcc"}) {
            const int fd = ::open(path.c_str(), O_RDONLY);
            ssize_t n = 0;
            while ((n = ::read(fd, buf.data(), buf.size())) > 0) {
                total += static_cast<std::size_t>(n);
            }
            ::close(fd);
        }
        return total;
    }

    test::TempBaseDir dir;
    StationSettings settings;
    FixedClock clock{DateToValue({2026, 12, 15}), TimeToValue({18, 30, 0, 0})};
    SilentPrompts prompts;
    NoMapPort map;
    std::unique_ptr<MainWindow> window;
};

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double Median(std::vector<double> values) {
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// Each look-up is timed right beside the raw read, and the medians compared: on a shared
// machine one pre-emption would otherwise outweigh many key presses.
void LookupAgainstRawRead(benchmark::State& state, const char* call) {
    FullLog log(65'535);
    std::vector<double> ours;
    std::vector<double> raw;
    for (auto _ : state) {
        log.window->ClearEntryFields();
        log.window->view.call = call;
        auto start = std::chrono::steady_clock::now();
        log.window->CallEntered();
        ours.push_back(Seconds(start));
        start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(log.RawRead());
        raw.push_back(Seconds(start));
    }
    state.counters["lookup_median_ms"] = Median(ours) * 1e3;
    state.counters["raw_read_median_ms"] = Median(raw) * 1e3;
    state.counters["ratio"] = Median(ours) / Median(raw);
    state.counters["found"] = static_cast<double>(log.window->state.FoundCount());
}

void BM_CallEntered_KnownNearTheEnd(benchmark::State& state) {
    LookupAgainstRawRead(state, "DL9END");
}
void BM_CallEntered_Unknown(benchmark::State& state) { LookupAgainstRawRead(state, "QQ1NEW"); }

// F12 for a call found in the log with unchanged master data: the QSO and its index entry
// are appended and flushed.
void BM_CreateLog_KnownCall(benchmark::State& state) {
    FullLog log(60'000);
    for (auto _ : state) {
        log.window->ClearEntryFields();
        log.window->view.call = "DL9END";
        log.window->CallEntered();
        log.window->view.zeit = "18:31";
        log.window->CreateLog();
    }
    state.counters["qsos_after"] = static_cast<double>(log.window->state.nextQsoNumber - 1);
}

BENCHMARK(BM_CallEntered_KnownNearTheEnd)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_CallEntered_Unknown)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_CreateLog_KnownCall)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace
}  // namespace kestrel

BENCHMARK_MAIN();
