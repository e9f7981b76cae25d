// Timing a case and its baseline in the same iterations: each iteration runs the baseline and
// then the case, so that drift in the machine's speed falls on both alike. The counter "ratio"
// is the case's time over the baseline's.
#pragma once
#include <benchmark/benchmark.h>

#include <chrono>

template <class Case, class Baseline>
void PairedTimes(benchmark::State& state, Case runCase, Baseline runBaseline) {
  double caseSeconds = 0, baselineSeconds = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    runBaseline();
    benchmark::ClobberMemory();
    const auto t1 = std::chrono::steady_clock::now();
    runCase();
    benchmark::ClobberMemory();
    const auto t2 = std::chrono::steady_clock::now();
    baselineSeconds += std::chrono::duration<double>(t1 - t0).count();
    caseSeconds += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["ratio"] = caseSeconds / baselineSeconds;
  state.counters["case_ms"] = 1000 * caseSeconds / static_cast<double>(state.iterations());
  state.counters["baseline_ms"] = 1000 * baselineSeconds / static_cast<double>(state.iterations());
}
