// Hot update download throughput: a 50 MB file from a loopback nginx through the resume worker
// (background transfer, main loop polling the done flag once per frame, as the game runs it),
// beside the curl command-line tool fetching the same file in the same run. Target: at least
// 0.9 x curl's bytes per second.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "client/core/ref.h"
#include "client/update/update_files.h"
#include "client/update/version_download_functions.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/log/log.h"
#include "engine/task/routine_runner.h"
#include "tests/client/update/nginx_server.h"

namespace {

namespace fs = std::filesystem;

// Compares two ways of fetching one generated file from a local server, the worker and a curl
// process, with and without a digest check, so a case can be read against one doing the same work.
// The fixture behind Get() is built on first use, ahead of the timed loops, and gives RunWorker
// and RunCurl the URL and directory. RunWorker keeps running engine frames until its coroutine
// ends, while RunCurl blocks on the child process.
constexpr int64_t kBytes = int64_t{50} << 20;

struct Served {
  fs::path dir;
  std::unique_ptr<game::test::NginxServer> nginx;
  std::string md5;
  std::string url;

  Served() {
    dir = fs::temp_directory_path() / ("parapet_bench_update_" + std::to_string(::getpid()));
    fs::create_directories(dir / "www");
    std::string bytes(static_cast<size_t>(kBytes), '\0');
    // The fixed seed repeats the same bytes in each run. 52,428,800 divides evenly by 8, so the
    // loop fills the whole string; another size could leave up to 7 zero bytes at the end.
    std::mt19937_64 rng(7);
    for (size_t i = 0; i + 8 <= bytes.size(); i += 8) {
      const uint64_t v = rng();
      std::memcpy(bytes.data() + i, &v, 8);
    }
    md5 = game::update_files::Md5OfBytes(bytes);
    // The temporary stream dies at the end of this statement, which flushes and closes the file
    // before nginx starts.
    std::ofstream(dir / "www" / "big.bin", std::ios::binary) << bytes;
    nginx = std::make_unique<game::test::NginxServer>(dir / "www", dir / "nginx");
    url = nginx->Url() + "/big.bin";
  }
  ~Served() {
    // The server goes before its directory, and the error_code overload keeps a failed removal
    // from throwing out of the destructor.
    nginx.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

Served& Get() {
  static Served served;
  return served;
}

void RunWorker(benchmark::State& state, bool digest) {
  Served& s = Get();
  if (!s.nginx->ok()) {
    state.SkipWithError(s.nginx->error().c_str());
    return;
  }
  eng::log::SetLevel(eng::log::Level::Error);
  eng::EngineOptions options;
  options.manual_clock = false;
  eng::Engine engine(options);
  const fs::path target = s.dir / "worker.bin";
  for (auto _ : state) {
    // A file left by the previous round must not pass for a fresh transfer; a missing one is no
    // error, which covers the first round.
    fs::remove(target);
    auto ret = std::make_shared<game::Ref<game::EDownloadResult>>();
    eng::GameObject* go = eng::GameObject::Create("bench");
    auto* runner = go->AddComponent<eng::RoutineRunner>();
    const auto handle = runner->StartCoroutine(game::VersionDownloadFunctions::DoDownload_BS_MT(
        ret, s.url, target, digest ? s.md5 : std::string(), {}));
    // The sleep between frames counts in the measured time, since the coroutine's end is noticed
    // only at the next check.
    while (runner->IsRunning(handle)) {
      engine.RunFrame();
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    eng::GameObject::Destroy(go);
    engine.RunFrame();
    if (ret->Value() != game::EDownloadResult::Success) { state.SkipWithError("download failed"); }
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_ResumeWorker(benchmark::State& state) { RunWorker(state, true); }
void BM_ResumeWorkerWithoutDigest(benchmark::State& state) { RunWorker(state, false); }

void RunCurl(benchmark::State& state, bool digest) {
  Served& s = Get();
  if (!s.nginx->ok()) {
    state.SkipWithError(s.nginx->error().c_str());
    return;
  }
  const fs::path target = s.dir / "curl.bin";
  const std::string command = "curl -s -o \"" + target.string() + "\" \"" + s.url + "\"";
  for (auto _ : state) {
    fs::remove(target);
    if (std::system(command.c_str()) != 0) { state.SkipWithError("curl failed"); }
    // The worker also checks the file's digest; this variant adds the same work after curl.
    if (digest) { benchmark::DoNotOptimize(game::update_files::Md5OfFile(target)); }
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_CurlCommandLine(benchmark::State& state) { RunCurl(state, false); }
void BM_CurlCommandLineThenDigest(benchmark::State& state) { RunCurl(state, true); }

// Wall time is used because curl works in a child process and the worker transfers in the
// background, so this thread's CPU time would miss that work. Five rounds move 250 MiB per case.
BENCHMARK(BM_ResumeWorker)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ResumeWorkerWithoutDigest)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CurlCommandLine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CurlCommandLineThenDigest)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
