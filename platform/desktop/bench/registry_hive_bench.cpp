// A hive whose one key holds many sibling keys (N of 1,000 to 200,000):
// adding a sibling, finding one and getting or setting a value in it. Each
// should grow with log N, not N. Through the desktop registry, a get reads
// the hive file again (to see other programs' changes) and a set rewrites
// it: those grow with the file, and show what one call costs.

#include <benchmark/benchmark.h>

#include <unistd.h>  // getpid

#include <filesystem>
#include <string>

#include "platform/desktop/desktop_registry.h"
#include "platform/desktop/registry_hive.h"
#include "platform/desktop/state_file.h"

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

// The hive file of N siblings, and a registry on it.
struct HiveFile {
  explicit HiveFile(std::int64_t count)
      : folder(std::filesystem::temp_directory_path() /
               ("rv-hive-bench-" + std::to_string(::getpid()))),
        registry(folder / "HKEY_LOCAL_MACHINE.reg", folder / "HKEY_CURRENT_USER.reg") {
    std::filesystem::create_directories(folder);
    rv::desktop::WriteStateFileAtomically(folder / "HKEY_CURRENT_USER.reg",
                                          Siblings(count).Write());
  }
  ~HiveFile() { std::filesystem::remove_all(folder); }
  std::filesystem::path folder;
  rv::desktop::DesktopRegistry registry;
};

void BM_FileGetValue(benchmark::State& state) {
  HiveFile file(state.range(0));
  std::string key = Sibling(state.range(0) / 2);
  rv::RegistryValue value;
  // The first read parses the file, as at a program's start; the others
  // find it unchanged.
  file.registry.QueryValue(rv::Hive::kCurrentUser, key, "Value", &value);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        file.registry.QueryValue(rv::Hive::kCurrentUser, key, "Value", &value));
  }
}

void BM_FileSetValue(benchmark::State& state) {
  HiveFile file(state.range(0));
  std::string key = Sibling(state.range(0) / 2);
  int n = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(file.registry.SetValue(rv::Hive::kCurrentUser, key, "Value",
                                                    Text(std::to_string(n++ & 7))));
  }
}

BENCHMARK(BM_AddSiblingKey)->Arg(1000)->Arg(20000)->Arg(200000);
BENCHMARK(BM_GetValue)->Arg(1000)->Arg(20000)->Arg(200000);
BENCHMARK(BM_SetValue)->Arg(1000)->Arg(20000)->Arg(200000);
BENCHMARK(BM_FileGetValue)->Arg(1000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FileSetValue)->Arg(1000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildSiblings)
    ->Arg(20000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

}  // namespace

BENCHMARK_MAIN();
