// Super check partial per key press on Debian's full MASTER.SCP, against a raw scan of the
// same bytes in the same run (searching the typed text through the whole file, the least any
// look-up without an index has to do). A key press must stay far below a millisecond.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "core/station/station_files.h"
#include "core/station/super_check.h"

namespace kestrel {
namespace {

constexpr const char* kMasterScp = "/usr/share/hamradio-files/MASTER.SCP";

// What an operator types on the way to a call, a key at a time.
const std::vector<std::string> kTyped = {"DL", "DL1", "DL1A", "DL1AB", "K1",  "K1A",
                                         "9A", "9A1", "W1AW", "OE3",   "3DL", "AB"};

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

std::size_t RawScan(std::string_view bytes, std::string_view typed) {
    std::size_t hits = 0;
    for (std::size_t at = bytes.find(typed); at != std::string_view::npos;
         at = bytes.find(typed, at + 1)) {
        ++hits;
    }
    return hits;
}

void BM_SuperCheckKeyPressVsRawScan(benchmark::State& state) {
    const auto content = ReadListFile(kMasterScp);
    if (!content) {
        state.SkipWithError("MASTER.SCP of hamradio-files not installed");
        return;
    }
    SuperCheck scp;
    scp.Parse(*content);
    const std::vector<std::string> logCalls = {"DL1ABC", "DK5XY", "OE3ABC", "9A1AA"};
    double ours = 0;
    double reference = 0;
    double worst = 0;
    std::size_t i = 0;
    for (auto _ : state) {
        const std::string& typed = kTyped[i++ % kTyped.size()];
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ScpLine(logCalls, scp, typed, 80));
        const double one = Seconds(start);
        ours += one;
        worst = std::max(worst, one);
        start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(RawScan(*content, typed));
        reference += Seconds(start);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["lookup_us"] = ours * 1e6 / n;
    state.counters["worst_us"] = worst * 1e6;
    state.counters["raw_scan_us"] = reference * 1e6 / n;
    state.counters["ratio"] = ours / reference;
    state.counters["calls"] = static_cast<double>(scp.Size());
#ifdef NDEBUG
    if (ours / n > 1e-3) {
        state.SkipWithError("a key press takes a millisecond or more");
    }
#endif
}

void BM_SuperCheckLoad(benchmark::State& state) {
    const auto content = ReadListFile(kMasterScp);
    if (!content) {
        state.SkipWithError("MASTER.SCP of hamradio-files not installed");
        return;
    }
    for (auto _ : state) {
        SuperCheck scp;
        scp.Parse(*content);
        benchmark::DoNotOptimize(scp.Size());
    }
}

}  // namespace
}  // namespace kestrel

BENCHMARK(kestrel::BM_SuperCheckKeyPressVsRawScan);
BENCHMARK(kestrel::BM_SuperCheckLoad)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
