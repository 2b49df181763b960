// Asset loader: the cache and its counted handles, the loader threads and the main-thread
// hand-over through a locked result list.
#include "engine/assets/asset_loader.h"

#include <algorithm>
#include <exception>
#include <fstream>
#include <iterator>

#include "engine/assets/asset_error.h"
#include "engine/assets/image_decoder.h"
#include "engine/core/engine.h"
#include "engine/log/log.h"

namespace eng {

namespace detail {

// Turns a path and a kind into a counted handle on one shared entry, which is filled in on a
// loader thread or on the calling thread. LoadAsync queues a job that carries copies of its
// inputs; a worker reads and decodes it and puts a result under mutex_, and Pump matches that
// result to its entry by job id, settles it through Finish and runs the waiting callbacks.
// LoadSync takes the same file path without the queue. Entries, handles and cache_ have no lock
// and belong to the main thread; workers touch just the jobs, results and unfinished stamps.
struct AssetEntry {
  enum class State { Loading, Loaded, Failed };
  std::string key;  // kind + path; empty for entries never cached (refused paths)
  std::string path;
  AssetKind kind = AssetKind::Bytes;
  State state = State::Loading;
  std::shared_ptr<Asset> asset;
  std::string error;
  int refs = 0;
  uint64_t job = 0;  // the loader-thread job still to report, 0 when none
  std::vector<LoadCallback> waiters;
};

}  // namespace detail

using detail::AssetEntry;

// [SECTION] handles

AssetHandle::AssetHandle(std::shared_ptr<AssetEntry> entry) : entry_(std::move(entry)) {
  // Counted apart from the shared_ptr, because cache_, in_flight_ and deferred_ also own entries
  // and must not look like users to Collect.
  if (entry_) { ++entry_->refs; }
}
AssetHandle::AssetHandle(const AssetHandle& other) : AssetHandle(other.entry_) {}
// The reference moves over with the pointer, so refs stays as it was and the emptied source has
// nothing to give back.
AssetHandle::AssetHandle(AssetHandle&& other) noexcept : entry_(std::move(other.entry_)) {}
AssetHandle& AssetHandle::operator=(const AssetHandle& other) {
  if (this != &other) {
    // The copy adds its reference before the old one is dropped. With two handles on one entry,
    // assigning one to the other takes refs from 2 to 3 and back to 2.
    AssetHandle copy(other);
    *this = std::move(copy);
  }
  return *this;
}
AssetHandle& AssetHandle::operator=(AssetHandle&& other) noexcept {
  if (this != &other) {
    // Gives back the old entry's reference first; without this its count would stay too high and
    // Collect would never free it.
    Release();
    entry_ = std::move(other.entry_);
  }
  return *this;
}
AssetHandle::~AssetHandle() { Release(); }

// May be called again on a null handle, as the destructor does after an explicit release. The
// count reaching zero frees nothing by itself while the cache still owns the entry.
void AssetHandle::Release() {
  if (entry_) { --entry_->refs; }
  entry_.reset();
}

// A null handle answers false to all three questions, so "not done" does not prove that a load is
// running.
bool AssetHandle::IsDone() const { return entry_ && entry_->state != AssetEntry::State::Loading; }
bool AssetHandle::IsLoaded() const { return entry_ && entry_->state == AssetEntry::State::Loaded; }
bool AssetHandle::Failed() const { return entry_ && entry_->state == AssetEntry::State::Failed; }

namespace {
// Error and Path return references, so a null handle needs a string that outlives the call.
const std::string kEmpty;
}

const std::string& AssetHandle::Error() const { return entry_ ? entry_->error : kEmpty; }
const std::string& AssetHandle::Path() const { return entry_ ? entry_->path : kEmpty; }
AssetKind AssetHandle::Kind() const { return entry_ ? entry_->kind : AssetKind::Bytes; }
int AssetHandle::RefCount() const { return entry_ ? entry_->refs : 0; }
std::shared_ptr<Asset> AssetHandle::GetAsset() const { return IsLoaded() ? entry_->asset : nullptr; }

// [SECTION] reading

namespace {

// Opens file but starts its messages with path, the name the caller asked for. An empty file gives
// an empty vector, not an error.
std::vector<uint8_t> ReadFile(const std::filesystem::path& file, const std::string& path) {
  std::ifstream in(file, std::ios::binary);
  if (!in) { throw AssetError(path + ": cannot be opened (" + file.string() + ")"); }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) { throw AssetError(path + ": read error (" + file.string() + ")"); }
  return bytes;
}

// The kind is part of the key, so one file asked for as Text and as Bytes has two entries.
std::string MakeKey(AssetKind kind, const std::string& path) {
  return std::string(KindName(kind)) + ":" + path;
}

// The entry of a path refused before any lookup: failed at once, never cached.
std::shared_ptr<AssetEntry> RefusedEntry(std::string_view path, AssetKind kind, std::string error) {
  auto entry = std::make_shared<AssetEntry>();
  entry->path = std::string(path);
  entry->kind = kind;
  entry->state = AssetEntry::State::Failed;
  entry->error = std::move(error);
  return entry;
}

}  // namespace

std::shared_ptr<Asset> ReadAsset(const std::filesystem::path& file, const std::string& path, AssetKind kind) {
  std::vector<uint8_t> bytes = ReadFile(file, path);
  switch (kind) {
    case AssetKind::Bytes:
      return std::make_shared<BytesAsset>(path, std::move(bytes));
    case AssetKind::Text: {
      std::string text(bytes.begin(), bytes.end());
      // Drops a UTF-8 byte order mark, three bytes, so the text starts with its first real
      // character.
      if (text.starts_with("\xEF\xBB\xBF")) { text.erase(0, 3); }
      return std::make_shared<TextAsset>(path, std::move(text));
    }
    case AssetKind::Texture: {
      DecodedImage image = DecodeImage(bytes, path);
      return std::make_shared<TextureAsset>(path, image.width, image.height, std::move(image.pixels));
    }
    case AssetKind::Prefab: {
      // A view into bytes, which ends with this function; the text is not copied for parsing.
      const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      return std::make_shared<PrefabAsset>(path, PrefabTemplate::Parse(text, path));
    }
  }
  throw AssetError(path + ": unknown asset kind");
}

namespace {

// The whole file part of a load; every failure comes back as text.
std::shared_ptr<Asset> LoadFromRoots(const std::vector<std::filesystem::path>& order, const std::string& path,
                                     AssetKind kind, std::string& error) {
  // Nothing may escape from here: on a loader thread an uncaught exception would end the process.
  // A null result comes with the reason in error.
  try {
    const auto file = ResourceRoots::FindIn(order, path);
    if (!file) { throw AssetError(ResourceRoots::NotFoundMessage(order, path)); }
    std::shared_ptr<Asset> asset = ReadAsset(*file, path, kind);
    if (kind == AssetKind::Prefab) {
      // The images the prefab names come with it, from the same roots.
      static_cast<PrefabAsset&>(*asset).prefab().LoadImages([&order](const std::string& image_path) {
        const auto image_file = ResourceRoots::FindIn(order, image_path);
        if (!image_file) { throw AssetError(ResourceRoots::NotFoundMessage(order, image_path)); }
        return DecodeImage(ReadFile(*image_file, image_path), image_path);
      });
    }
    return asset;
  } catch (const std::exception& e) { error = e.what(); } catch (...) {
    error = path + ": unknown error while loading";
  }
  return nullptr;
}

}  // namespace

// [SECTION] loader

AssetLoader::AssetLoader(ResourceRoots roots, AssetLoaderOptions options)
    : roots_(std::move(roots)), options_(options) {
  // A setting of 0 or less still gives one thread; with none, queued jobs would never finish and a
  // Pump that waits for them would hang.
  const int threads = std::max(1, options_.loader_threads);
  workers_.reserve(static_cast<size_t>(threads));
  for (int i = 0; i < threads; ++i) {
    workers_.emplace_back([this] { WorkerLoop(); });
  }
}

AssetLoader::~AssetLoader() {
  Disconnect();
  {
    const std::lock_guard lock(mutex_);
    // Set under the mutex so that a worker between testing its condition and going to sleep cannot
    // miss the wake-up.
    stopping_ = true;
  }
  work_cv_.notify_all();
  for (auto& w : workers_) { w.join(); }
}

uint64_t AssetLoader::Now() const {
  // Frames when an engine runs, so a load asked for in frame f completes in f+1 at the
  // earliest; Pump calls otherwise.
  if (const Engine* engine = Engine::Current()) { return engine->time().frameCount; }
  return pumps_;
}

void AssetLoader::WorkerLoop() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      work_cv_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      // Stopping comes before queued work, so jobs still waiting are dropped, while one already
      // being read is finished before join returns.
      if (stopping_) { return; }
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    Result result{job.id, job.stamp, nullptr, {}};
    // Runs without the lock, so other workers and the main thread go on during file reading and
    // decoding.
    result.asset = LoadFromRoots(job.order, job.path, job.kind, result.error);
    {
      const std::lock_guard lock(mutex_);
      // The result is stored and its stamp removed under one lock, so a Pump woken by the missing
      // stamp also finds the result. Several jobs can share a stamp, hence the search for this id.
      results_.push_back(std::move(result));
      const auto range = unfinished_.equal_range(job.stamp);
      for (auto it = range.first; it != range.second; ++it) {
        if (it->second == job.id) {
          unfinished_.erase(it);
          break;
        }
      }
    }
    done_cv_.notify_all();
  }
}

// Settles an entry on the main thread, where the component registry may be used for the prefab
// check. A prefab that was read well can still fail here.
void AssetLoader::Finish(AssetEntry& entry, std::shared_ptr<Asset> asset, std::string error) {
  if (error.empty() && asset == nullptr) { error = entry.path + ": nothing was loaded"; }
  if (error.empty() && entry.kind == AssetKind::Prefab) {
    try {
      static_cast<const PrefabAsset&>(*asset).prefab().Validate();
    } catch (const std::exception& e) { error = e.what(); }
  }
  if (error.empty()) {
    // Images that did not load leave their surfaces untextured; said once, as the prefab arrives.
    if (entry.kind == AssetKind::Prefab) {
      for (const std::string& e : static_cast<const PrefabAsset&>(*asset).prefab().ImageErrors()) {
        log::Error(e + "; drawn without it");
      }
    }
    entry.state = AssetEntry::State::Loaded;
    entry.asset = std::move(asset);
    entry.error.clear();
    return;
  }
  entry.state = AssetEntry::State::Failed;
  entry.asset.reset();
  entry.error = std::move(error);
  // A failure is not cached: the next request reads the file again.
  if (const auto it = cache_.find(entry.key); it != cache_.end() && it->second.get() == &entry) {
    cache_.erase(it);
  }
}

AssetHandle AssetLoader::LoadAsync(std::string_view path, AssetKind kind, LoadCallback on_done) {
  const uint64_t now = Now();
  std::string normalized;
  try {
    normalized = ResourceRoots::NormalizeRelative(path);
  } catch (const AssetError& e) {
    auto entry = RefusedEntry(path, kind, e.what());
    // Even a refused path waits for a later Pump, so the callback never runs inside this call.
    if (on_done) { deferred_.push_back({entry, std::move(on_done), now}); }
    return AssetHandle(entry);
  }
  const std::string key = MakeKey(kind, normalized);
  if (const auto it = cache_.find(key); it != cache_.end()) {
    const std::shared_ptr<AssetEntry>& entry = it->second;
    if (on_done) {
      // Tests the job, not the state: LoadSync may have loaded the entry while its thread job is
      // still out, and the callback then joins those already waiting for that job.
      if (entry->job != 0) {
        entry->waiters.push_back(std::move(on_done));
      } else {
        deferred_.push_back({entry, std::move(on_done), now});
      }
    }
    return AssetHandle(entry);
  }
  auto entry = std::make_shared<AssetEntry>();
  entry->key = key;
  entry->path = normalized;
  entry->kind = kind;
  entry->job = next_job_++;
  if (on_done) { entry->waiters.push_back(std::move(on_done)); }
  cache_[key] = entry;
  in_flight_[entry->job] = entry;
  {
    const std::lock_guard lock(mutex_);
    // The job gets copies of the path and search order, so the worker needs neither the entry nor
    // roots_, and later root changes do not affect it.
    jobs_.push_back({entry->job, normalized, kind, roots_.SearchOrder(), now});
    // Added under the same lock as the job. Otherwise a fast worker could finish before the stamp
    // existed, and a waiting Pump would then block on it forever.
    unfinished_.emplace(now, entry->job);
  }
  work_cv_.notify_one();
  return AssetHandle(entry);
}

AssetHandle AssetLoader::LoadSync(std::string_view path, AssetKind kind) {
  std::string normalized;
  try {
    normalized = ResourceRoots::NormalizeRelative(path);
  } catch (const AssetError& e) { return AssetHandle(RefusedEntry(path, kind, e.what())); }
  const std::string key = MakeKey(kind, normalized);
  std::shared_ptr<AssetEntry> entry;
  if (const auto it = cache_.find(key); it != cache_.end()) {
    entry = it->second;
    if (entry->state == AssetEntry::State::Loaded) { return AssetHandle(entry); }
    // Still loading on a thread: read it here too; the thread's result is then ignored and
    // only wakes the callbacks waiting on it.
  } else {
    entry = std::make_shared<AssetEntry>();
    entry->key = key;
    entry->path = normalized;
    entry->kind = kind;
    cache_[key] = entry;
  }
  std::string error;
  std::shared_ptr<Asset> asset = LoadFromRoots(roots_.SearchOrder(), normalized, kind, error);
  Finish(*entry, std::move(asset), std::move(error));
  return AssetHandle(entry);
}

void AssetLoader::Deliver(const std::shared_ptr<AssetEntry>& entry, const LoadCallback& callback) {
  if (!callback) { return; }
  // Holds a reference during the callback, so a Collect called from inside it leaves the entry
  // cached.
  const AssetHandle handle(entry);
  try {
    callback(handle);
  } catch (const std::exception& e) {
    log::Error("asset callback for '" + entry->path + "' threw: " + e.what());
  } catch (...) { log::Error("asset callback for '" + entry->path + "' threw an unknown exception"); }
}

void AssetLoader::Pump() {
  // Raised before Now is read: without an engine, a load asked for before the first Pump has stamp
  // 0, now becomes 1, and the load is due.
  ++pumps_;
  const uint64_t now = Now();
  std::vector<Result> ready;
  {
    std::unique_lock lock(mutex_);
    if (options_.complete_next_frame) {
      // The map is sorted by stamp, so its first item is the oldest unfinished load and the only
      // one to test.
      done_cv_.wait(lock, [&] { return unfinished_.empty() || unfinished_.begin()->first >= now; });
    }
    // With now at 8 and stamps 7, 8, 7, both sevens move to the front and are taken; the 8 stays
    // for a later frame. The lock ends before callbacks run, because they may call LoadAsync,
    // which takes it again.
    auto split = std::stable_partition(results_.begin(), results_.end(),
                                       [&](const Result& r) { return r.stamp < now; });
    ready.assign(std::make_move_iterator(results_.begin()), std::make_move_iterator(split));
    results_.erase(results_.begin(), split);
  }
  // Loads in the order they were asked for, so callbacks keep request order within a frame.
  std::sort(ready.begin(), ready.end(), [](const Result& a, const Result& b) { return a.id < b.id; });
  for (Result& r : ready) {
    const auto it = in_flight_.find(r.id);
    if (it == in_flight_.end()) { continue; }
    std::shared_ptr<AssetEntry> entry = it->second;
    in_flight_.erase(it);
    // Cleared before the callbacks, so a LoadAsync made by one of them goes to deferred_ and not
    // to a waiter list that is already being delivered.
    entry->job = 0;
    // An entry that LoadSync has settled meanwhile keeps that outcome; the thread's result is
    // dropped.
    if (entry->state == AssetEntry::State::Loading) {
      Finish(*entry, std::move(r.asset), std::move(r.error));
    }
    const std::vector<LoadCallback> waiters = std::move(entry->waiters);
    entry->waiters.clear();
    for (const auto& w : waiters) { Deliver(entry, w); }
  }
  std::vector<Deferred> due;
  auto split = std::stable_partition(deferred_.begin(), deferred_.end(),
                                     [&](const Deferred& d) { return d.stamp < now; });
  // Moved out first, because a callback may add to deferred_ while these run. What it adds carries
  // the current stamp and waits for a later frame.
  due.assign(std::make_move_iterator(deferred_.begin()), std::make_move_iterator(split));
  deferred_.erase(deferred_.begin(), split);
  for (const auto& d : due) { Deliver(d.entry, d.callback); }
}

void AssetLoader::ConnectTo(Engine& engine) {
  // Drops an earlier connection, so connecting twice does not pump twice per update.
  Disconnect();
  engine_ = &engine;
  update_token_ = engine.onUpdate.Connect([this] { Pump(); });
}

void AssetLoader::Disconnect() {
  // A connection to an engine that is gone has nothing left to undo.
  if (engine_ != nullptr && Engine::Current() == engine_) { engine_->onUpdate.Disconnect(update_token_); }
  engine_ = nullptr;
  update_token_ = 0;
}

size_t AssetLoader::Collect() {
  return std::erase_if(cache_, [](const auto& item) {
    const AssetEntry& e = *item.second;
    // An entry with a job still out stays, even if LoadSync has loaded it. One waiting in
    // deferred_ may leave the cache, but its shared_ptr there keeps it for the callback.
    return e.refs == 0 && e.job == 0 && e.state != AssetEntry::State::Loading;
  });
}

bool AssetLoader::IsCached(std::string_view path, AssetKind kind) const {
  try {
    // Normalised as in the load calls, so spellings that normalise alike find the same entry. A
    // load still running counts as not cached.
    const auto it = cache_.find(MakeKey(kind, ResourceRoots::NormalizeRelative(path)));
    return it != cache_.end() && it->second->state == AssetEntry::State::Loaded;
  } catch (const AssetError&) { return false; }
}

}  // namespace eng
