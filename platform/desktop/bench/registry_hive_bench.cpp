// A hive whose one key holds many sibling keys (N of 1,000 to 200,000):
// adding a sibling, finding one and getting or setting a value in it. Each
// should grow with log N, not N.

#include <benchmark/benchmark.h>

#include <string>

#include "platform/desktop/registry_hive.h"

namespace {

using rv::desktop::RegistryHive;

std::string Sibling(std::int64_t i) { return "Software\\Classes\\Key" + std::to_string(i); }

rv::RegistryValue Text(const std::string& text) {
  rv::RegistryValue value;
  value.type = rv::RegistryType::kSz;
  value.text = text;
  return value;
}

RegistryHive Siblings(std::int64_t count) {
  RegistryHive hive("HKEY_CURRENT_USER");
  for (std::int64_t i = 0; i < count; ++i) {
    hive.CreateKey(Sibling(i));
    hive.SetValue(Sibling(i), "Value", Text("v"));
  }
  return hive;
}

void BM_AddSiblingKey(benchmark::State& state) {
  RegistryHive hive = Siblings(state.range(0));
  std::int64_t next = state.range(0);
  for (auto _ : state) {
    // Added in the middle of the order ("Key1..." sorts among the others).
    benchmark::DoNotOptimize(hive.CreateKey(Sibling(next)));
    state.PauseTiming();
    hive.DeleteKey(Sibling(next++));
    state.ResumeTiming();
  }
}

void BM_GetValue(benchmark::State& state) {
  RegistryHive hive = Siblings(state.range(0));
  std::string key = Sibling(state.range(0) / 2);
  for (auto _ : state) benchmark::DoNotOptimize(hive.FindValue(key, "value"));
}

void BM_SetValue(benchmark::State& state) {
  RegistryHive hive = Siblings(state.range(0));
  std::string key = Sibling(state.range(0) / 2);
  int n = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(hive.SetValue(key, "Value", Text(std::to_string(n++ & 7))));
  }
}

void BM_BuildSiblings(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Siblings(state.range(0)));
  state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_AddSiblingKey)->Arg(1000)->Arg(20000)->Arg(200000);
BENCHMARK(BM_GetValue)->Arg(1000)->Arg(20000)->Arg(200000);
BENCHMARK(BM_SetValue)->Arg(1000)->Arg(20000)->Arg(200000);
BENCHMARK(BM_BuildSiblings)
    ->Arg(20000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

}  // namespace

BENCHMARK_MAIN();
