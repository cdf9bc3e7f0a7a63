// Cost of one committed settings write (SQLite, WAL, synchronous=FULL) in a temporary directory.
// Prints the median and 99th percentile of the per-write times besides the mean.
#include "engine/services/SqliteSettingsStore.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Times single integer writes to a settings store on disk, one clock pair per write, then sorts
// the times and picks percentiles by rank. The store lives in an inner scope, so it is destroyed
// before its directory is deleted.
void BM_SettingsCommittedWrite(benchmark::State& state) {
    std::string pattern = (std::filesystem::temp_directory_path() / "brim-bench-XXXXXX").string();
    // mkdtemp creates the directory and writes its name over the X's in place, so the path is
    // taken from pattern only afterwards.
    if (!::mkdtemp(pattern.data())) {
        state.SkipWithError("no temporary directory");
        return;
    }
    const std::filesystem::path dir = pattern;
    std::vector<double> micros;
    {
        engine::SqliteSettingsStore store(dir / "settings.db");
        if (!store.IsPersistent()) {
            state.SkipWithError("store not persistent");
            return;
        }
        micros.reserve(state.max_iterations);
        int value = 0;
        for (auto _ : state) {
            auto start = std::chrono::steady_clock::now();
            // The value differs on each pass, so no write repeats the one before.
            store.SetInt("res_coin", ++value);
            auto end = std::chrono::steady_clock::now();
            micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        }
    }
    std::filesystem::remove_all(dir);
    std::sort(micros.begin(), micros.end());
    // Index into the sorted times, capped at the last: of 2000, 0.5 gives index 1000 and 0.99
    // gives 1980.
    auto at = [&](double q) {
        return micros[std::min(micros.size() - 1, static_cast<size_t>(q * micros.size()))];
    };
    state.counters["median_us"] = at(0.5);
    state.counters["p99_us"] = at(0.99);
    std::printf("committed write: %zu samples, median %.1f us, p99 %.1f us, max %.1f us\n", micros.size(),
                at(0.5), at(0.99), micros.back());
}
BENCHMARK(BM_SettingsCommittedWrite)->Iterations(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
