// Saving on a full-sized log: AppendQso with its index entry and CountQsos, on a log of
// 65,535 QSOs, with and without the flush to stable storage, against a raw write of the same
// bytes to an already open file in the same run; and what the log's lock and the rollback
// journal add to a durable save.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "core/config/station_settings.h"
#include "core/store/journal.h"
#include "core/store/log_transaction.h"
#include "core/store/master_file.h"
#include "core/store/qso_file.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

constexpr int kFullLog = 65'535;

QsoRecord SampleQso(int i) {
    QsoRecord q;
    q.call = "DL" + std::to_string(i % 10) + "ABC";
    SetQsoDate(q, "15.12.2026");
    SetQsoStartTime(q, "18:30");
    q.band = "2m";
    q.bandIndex = 1;
    q.mode = "SSB";
    return q;
}

// A log just below the limit, made with sparse files so that setting up costs nothing.
LogPaths AlmostFullLog(const test::TempBaseDir& dir, int records) {
    const LogPaths log = BuildLogPaths(dir.Base(), "DL1BEN");
    test::WriteBytes(log.logPath, "");
    test::WriteBytes(log.lidPath, "");
    if (::truncate(log.logPath.c_str(), static_cast<off_t>(records) * 488) != 0 ||
        ::truncate(log.lidPath.c_str(), static_cast<off_t>(records) * 28) != 0) {
        std::abort();
    }
    return log;
}

double RawWriteSeconds(const LogPaths& log, int count, bool sync) {
    const QsoRecord q = SampleQso(1);
    const LogIndexRecord idx = MakeLogIndexRecord(0, q);
    const int fd = ::open(log.logPath.c_str(), O_WRONLY | O_APPEND);
    const int fdi = ::open(log.lidPath.c_str(), O_WRONLY | O_APPEND);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        benchmark::DoNotOptimize(::write(fd, &q, sizeof q));
        benchmark::DoNotOptimize(::write(fdi, &idx, sizeof idx));
        if (sync) {
            ::fsync(fd);
            ::fsync(fdi);
        }
    }
    const auto end = std::chrono::steady_clock::now();
    ::close(fd);
    ::close(fdi);
    return std::chrono::duration<double>(end - start).count();
}

// Each iteration appends `batch` QSOs to a log that then holds 65,535.
void AppendOnFullLog(benchmark::State& state, Durability durability, int batch) {
    double ours = 0;
    double raw = 0;
    for (auto _ : state) {
        state.PauseTiming();
        test::TempBaseDir dir;
        const LogPaths log = AlmostFullLog(dir, kFullLog - batch);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < batch; ++i) {
            AppendQso(log, SampleQso(i), durability);
            benchmark::DoNotOptimize(CountQsos(log));
        }
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        if (CountQsos(log) != kFullLog) {
            state.SkipWithError("log did not reach 65,535 QSOs");
        }
        raw += RawWriteSeconds(log, batch, durability == Durability::Synced);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * batch);
    state.counters["us_per_qso"] = ours * 1e6 / static_cast<double>(state.iterations() * batch);
    state.counters["raw_us_per_qso"] = raw * 1e6 / static_cast<double>(state.iterations() * batch);
    state.counters["ratio_vs_raw"] = ours / raw;
}

void BM_AppendQsoAndCount_NoFlush(benchmark::State& state) {
    AppendOnFullLog(state, Durability::Unsynced, 2'000);
}
void BM_AppendQsoAndCount_Flushed(benchmark::State& state) {
    AppendOnFullLog(state, Durability::Synced, 50);
}

// A durable save of a new station (master record, QSO, index entry) three ways, interleaved
// in one run so that the ratios hold on a noisy machine: the writes alone as before, the same
// writes under the log's lock, and the whole transaction with lock and rollback journal.
void BM_DurableSave_LockAndJournal(benchmark::State& state) {
    constexpr int kRounds = 20;
    double old = 0;
    double locked = 0;
    double journaled = 0;
    for (auto _ : state) {
        test::TempBaseDir dir;
        const LogPaths log = AlmostFullLog(dir, 30'000);
        MasterRecord m;
        m.call = "DL1ABC";
        m.variant = 1;
        const auto time = [](double& total, const auto& save) {
            const auto start = std::chrono::steady_clock::now();
            save();
            total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
        for (int i = 0; i < kRounds; ++i) {
            time(old, [&] {
                AppendMaster(log, m);
                AppendQso(log, SampleQso(i));
            });
            time(locked, [&] {
                const LogLock lock = LogLock::Acquire(log);
                benchmark::DoNotOptimize(CountQsos(log));
                AppendMaster(log, m);
                AppendQso(log, SampleQso(i));
            });
            time(journaled, [&] {
                LogTransaction change(log);
                change.AppendMaster(m);
                change.AppendQso(SampleQso(i));
                change.Commit();
            });
        }
    }
    const double saves = static_cast<double>(state.iterations() * kRounds);
    state.counters["old_us_per_save"] = old * 1e6 / saves;
    state.counters["lock_us_per_save"] = locked * 1e6 / saves;
    state.counters["journal_us_per_save"] = journaled * 1e6 / saves;
    state.counters["ratio_lock_vs_old"] = locked / old;
    state.counters["ratio_journal_vs_old"] = journaled / old;
}

BENCHMARK(BM_DurableSave_LockAndJournal)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AppendQsoAndCount_NoFlush)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AppendQsoAndCount_Flushed)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace kestrel

BENCHMARK_MAIN();
