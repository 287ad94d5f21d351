// Paging through a full log in the list window: opening it on a log of 65,535 QSOs and
// pressing ">>>" until the last page shows, against a raw read of each page's ten records'
// bytes (one open, one read, one close per page) in the same run.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <vector>

#include "core/config/station_settings.h"
#include "core/logview/log_list.h"
#include "core/store/qso_file.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

constexpr int kFullLog = 65'535;

class NoEditor final : public QsoEditor {
  public:
    void EditCurrentQso() override {}
};

// Every record a real QSO, so that each line is formatted; written in one go.
LogPaths FullLog(const test::TempBaseDir& dir) {
    const LogPaths log = BuildLogPaths(dir.Base(), "DL1BEN");
    std::vector<QsoRecord> records(kFullLog);
    for (int i = 0; i < kFullLog; ++i) {
        QsoRecord& q = records[static_cast<std::size_t>(i)];
        q.call = "DL" + std::to_string(i % 10) + "ABC";
        SetQsoDate(q, "15.12.2026");
        SetQsoStartTime(q, "18:30");
        q.band = "2m";
        q.mode = "SSB";
        q.locator = "JO62QM";
    }
    test::WriteBytes(log.logPath, std::string(reinterpret_cast<const char*>(records.data()),
                                              records.size() * sizeof(QsoRecord)));
    return log;
}

double RawPageReads(const LogPaths& log, const std::vector<std::int32_t>& starts) {
    std::array<QsoRecord, kListLines> page{};
    const auto begin = std::chrono::steady_clock::now();
    for (const std::int32_t start : starts) {
        const int fd = ::open(log.logPath.c_str(), O_RDONLY);
        benchmark::DoNotOptimize(
            ::pread(fd, page.data(), sizeof page, static_cast<off_t>(start) * 488));
        ::close(fd);
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

void BM_OpenLogListAndPageToTheEnd(benchmark::State& state) {
    const test::TempBaseDir dir;
    const LogPaths log = FullLog(dir);
    QsoRecord qso{};
    MasterRecord master{};
    std::int32_t editIndex = 0;
    NoEditor editor;
    double ours = 0;
    double raw = 0;
    std::int64_t pages = 0;
    for (auto _ : state) {
        std::vector<std::int32_t> starts;
        const auto begin = std::chrono::steady_clock::now();
        LogList list = LogList::WholeLog(EditTarget{log, qso, master, editIndex}, editor);
        starts.push_back(list.LastShown() - kListLines);
        while (list.LastShown() < kFullLog) {
            list.Button7Click();
            starts.push_back(list.LastShown() - kListLines);
        }
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        benchmark::DoNotOptimize(list.lines);
        state.PauseTiming();
        if (!list.lines[9].starts_with(" 65535")) {
            state.SkipWithError("the last page does not end with QSO 65535");
        }
        raw += RawPageReads(log, starts);
        pages += static_cast<std::int64_t>(starts.size());
        state.ResumeTiming();
    }
    state.counters["pages"] = static_cast<double>(pages) / static_cast<double>(state.iterations());
    state.counters["us_per_page"] = ours * 1e6 / static_cast<double>(pages);
    state.counters["raw_us_per_page"] = raw * 1e6 / static_cast<double>(pages);
    state.counters["ratio_vs_raw"] = ours / raw;
}

BENCHMARK(BM_OpenLogListAndPageToTheEnd)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace kestrel

BENCHMARK_MAIN();
