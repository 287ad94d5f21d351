// Paging through a full log in the list window: opening it on a log of 65,535 QSOs and
// pressing ">>>" until the last page shows, against a raw read of each page's ten records'
// bytes (one open, one read, one close per page) in the same run. Target: within 2 times.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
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

// The baseline for one page: one open, one read of its ten records' bytes, one close.
double RawPageRead(const LogPaths& log, std::int32_t start) {
    std::array<QsoRecord, kListLines> page{};
    const auto begin = std::chrono::steady_clock::now();
    const int fd = ::open(log.logPath.c_str(), O_RDONLY);
    benchmark::DoNotOptimize(
        ::pread(fd, page.data(), sizeof page, static_cast<off_t>(start) * 488));
    ::close(fd);
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

double SecondsOf(const auto& step) {
    const auto begin = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

double Median(std::vector<double> values) {
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// Each page turn is timed right beside the raw read of the same page, so that the load of a
// shared machine falls on both alike.
void BM_OpenLogListAndPageToTheEnd(benchmark::State& state) {
    const test::TempBaseDir dir;
    const LogPaths log = FullLog(dir);
    QsoRecord qso{};
    MasterRecord master{};
    std::int32_t editIndex = 0;
    NoEditor editor;
    std::vector<double> ours;
    std::vector<double> raw;
    for (auto _ : state) {
        std::optional<LogList> list;
        ours.push_back(SecondsOf(
            [&] { list.emplace(LogList::WholeLog(EditTarget{log, qso, master, editIndex}, editor)); }));
        raw.push_back(RawPageRead(log, list->LastShown() - kListLines));
        while (list->LastShown() < kFullLog) {
            ours.push_back(SecondsOf([&] { list->Button7Click(); }));
            raw.push_back(RawPageRead(log, list->LastShown() - kListLines));
        }
        benchmark::DoNotOptimize(list->lines);
        if (!list->lines[9].starts_with(" 65535")) {
            state.SkipWithError("the last page does not end with QSO 65535");
        }
    }
    // Medians: a page turn takes microseconds, and one pre-emption would outweigh hundreds.
    const double oursMedian = Median(ours);
    const double rawMedian = Median(raw);
    state.counters["pages"] =
        static_cast<double>(ours.size()) / static_cast<double>(state.iterations());
    state.counters["median_us_per_page"] = oursMedian * 1e6;
    state.counters["raw_median_us_per_page"] = rawMedian * 1e6;
    state.counters["ratio_vs_raw"] = oursMedian / rawMedian;
}

BENCHMARK(BM_OpenLogListAndPageToTheEnd)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace kestrel

BENCHMARK_MAIN();
