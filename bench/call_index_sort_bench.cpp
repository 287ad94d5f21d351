// The service library's call index sort on 100,000 random records, against std::sort of the
// same records with the same key order in the same run (target: at most 1.5 times its time),
// and the whole file operation against reading, std::sort and writing the same file.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

#include "kestreldll/call_index_sort.h"
#include "kestreldll/kestrel_dll.h"
#include "support/temp_dir.h"

namespace kestreldll {
namespace {

std::vector<CallIndexRecord> RandomRecords(std::size_t n) {
    std::mt19937 rng(42);
    std::vector<CallIndexRecord> records(n);
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/";
    for (auto& r : records) {
        const auto len = static_cast<std::uint8_t>(4 + rng() % 7);
        r.bytes[0] = len;
        for (int k = 1; k <= len; ++k) {
            r.bytes[k] = static_cast<std::uint8_t>(alphabet[rng() % 37]);
        }
        for (int k = len + 1; k < 20; ++k) {
            r.bytes[k] = static_cast<std::uint8_t>(rng());
        }
    }
    return records;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_QuicksortVsStdSort(benchmark::State& state) {
    const auto input = RandomRecords(100'000);
    double ours = 0;
    double reference = 0;
    for (auto _ : state) {
        auto a = input;
        auto start = std::chrono::steady_clock::now();
        Quicksort(a.data(), 0, static_cast<std::int32_t>(a.size()) - 1);
        ours += Seconds(start);
        auto b = input;
        start = std::chrono::steady_clock::now();
        std::sort(b.begin(), b.end(), KeyLess);
        reference += Seconds(start);
        benchmark::DoNotOptimize(a.data());
        benchmark::DoNotOptimize(b.data());
    }
    state.counters["quicksort_ms"] = ours * 1e3 / static_cast<double>(state.iterations());
    state.counters["std_sort_ms"] = reference * 1e3 / static_cast<double>(state.iterations());
    state.counters["ratio"] = ours / reference;
    if (ours / reference > 1.5) {
        state.SkipWithError("the call index sort takes more than 1.5 times std::sort");
    }
}

void BM_SortFileVsReadSortWrite(benchmark::State& state) {
    const auto input = RandomRecords(100'000);
    kestrel::test::TempDir dir;
    const std::string path = (dir.Path() / "calls.idx").string();
    const std::string bytes(reinterpret_cast<const char*>(input.data()), input.size() * 20);
    double ours = 0;
    double reference = 0;
    for (auto _ : state) {
        kestrel::test::WriteBytes(path, bytes);
        auto start = std::chrono::steady_clock::now();
        SortiereCallIndex(path.c_str());
        ours += Seconds(start);

        kestrel::test::WriteBytes(path, bytes);
        start = std::chrono::steady_clock::now();
        std::vector<CallIndexRecord> table(100'000);
        int fd = ::open(path.c_str(), O_RDONLY);
        benchmark::DoNotOptimize(::read(fd, table.data(), bytes.size()));
        ::close(fd);
        std::sort(table.begin(), table.end(), KeyLess);
        const std::string tmp = path + ".tmp";
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        benchmark::DoNotOptimize(::write(fd, table.data(), bytes.size()));
        ::fsync(fd);
        ::close(fd);
        ::rename(tmp.c_str(), path.c_str());
        reference += Seconds(start);
    }
    state.counters["file_sort_ms"] = ours * 1e3 / static_cast<double>(state.iterations());
    state.counters["read_sort_write_ms"] = reference * 1e3 / static_cast<double>(state.iterations());
    state.counters["ratio"] = ours / reference;
}

BENCHMARK(BM_QuicksortVsStdSort)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SortFileVsReadSortWrite)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace kestreldll

BENCHMARK_MAIN();
