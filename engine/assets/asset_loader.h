// Loads assets by relative resource path from the resource roots, synchronously or on a small
// pool of loader threads, and caches them by (kind, path) with reference-counted handles.
// Loader threads only read and decode files; every completion callback runs on the main
// thread inside Pump (connect it to the engine's update signal), never in the frame the load
// was asked for: a load asked for in frame f completes in f+1 at the earliest, and one asked
// for between frames counts as asked for in the frame that follows. Unreferenced assets stay
// cached until Collect.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/assets/resource_roots.h"

namespace eng {

class Engine;

namespace detail {
struct AssetEntry;
}

// A counted reference to one cache entry. Copies count; the last handle dropped (or released)
// lets Collect free the asset. Handles and the assets they give are for the main thread; a
// handle may outlive its loader (it then keeps only what it already holds).
class AssetHandle {
 public:
  AssetHandle() = default;
  AssetHandle(const AssetHandle& other);
  AssetHandle(AssetHandle&& other) noexcept;
  AssetHandle& operator=(const AssetHandle& other);
  AssetHandle& operator=(AssetHandle&& other) noexcept;
  ~AssetHandle();

  void Release();  // drops this handle's reference now; the handle becomes null
  bool IsNull() const { return entry_ == nullptr; }
  bool IsDone() const;    // finished, loaded or failed
  bool IsLoaded() const;  // finished and usable
  bool Failed() const;
  // Why the load failed: names the path (and, for prefabs, the object path).
  const std::string& Error() const;
  const std::string& Path() const;
  AssetKind Kind() const;
  int RefCount() const;  // handles alive on this entry

  std::shared_ptr<Asset> GetAsset() const;  // null until loaded
  template <class T>
  std::shared_ptr<T> Get() const {
    return std::dynamic_pointer_cast<T>(GetAsset());
  }

 private:
  friend class AssetLoader;
  explicit AssetHandle(std::shared_ptr<detail::AssetEntry> entry);
  std::shared_ptr<detail::AssetEntry> entry_;
};

using LoadCallback = std::function<void(const AssetHandle&)>;

struct AssetLoaderOptions {
  int loader_threads = 2;
  // Pump waits for every load asked for in an earlier frame, so each completion arrives in
  // exactly the next frame (headless runs repeat); off, Pump takes what is ready.
  bool complete_next_frame = false;
};

class AssetLoader {
 public:
  explicit AssetLoader(ResourceRoots roots = ResourceRoots::FromPaths(), AssetLoaderOptions options = {});
  AssetLoader(const AssetLoader&) = delete;
  AssetLoader& operator=(const AssetLoader&) = delete;
  // Stops the loader threads; loads not delivered yet are dropped without their callbacks.
  ~AssetLoader();

  // Changes apply to loads started afterwards.
  ResourceRoots& roots() { return roots_; }

  // Starts a load (or joins the one running, or uses the cached asset); on_done runs in a later
  // frame inside Pump with a handle that tells loaded or failed. A refused path fails the
  // same way, never by an exception.
  AssetHandle LoadAsync(std::string_view path, AssetKind kind, LoadCallback on_done = {});
  // Reads on the calling thread and returns a finished handle (loaded or failed).
  AssetHandle LoadSync(std::string_view path, AssetKind kind);

  // Main thread: delivers finished loads and runs their callbacks. A callback that throws is
  // logged as an error and the others still run.
  void Pump();
  // Pumps from the engine's update signal until Disconnect or the loader's end. Destroy the
  // loader before its engine, or disconnect first.
  void ConnectTo(Engine& engine);
  void Disconnect();

  // Frees cached assets that no handle refers to (loads in flight stay); returns how many.
  size_t Collect();
  bool IsCached(std::string_view path, AssetKind kind) const;
  size_t CachedCount() const { return cache_.size(); }
  // Loads in flight plus callbacks waiting for their frame.
  size_t PendingCount() const { return in_flight_.size() + deferred_.size(); }

 private:
  struct Job {
    uint64_t id = 0;
    std::string path;  // normalised
    AssetKind kind = AssetKind::Bytes;
    std::vector<std::filesystem::path> order;
    uint64_t stamp = 0;
  };
  struct Result {
    uint64_t id;
    uint64_t stamp;
    std::shared_ptr<Asset> asset;
    std::string error;
  };
  struct Deferred {
    std::shared_ptr<detail::AssetEntry> entry;
    LoadCallback callback;
    uint64_t stamp;
  };

  uint64_t Now() const;
  void WorkerLoop();
  void Deliver(const std::shared_ptr<detail::AssetEntry>& entry, const LoadCallback& callback);
  // Loads finished in a worker still need the main thread's part (prefab checks).
  void Finish(detail::AssetEntry& entry, std::shared_ptr<Asset> asset, std::string error);

  ResourceRoots roots_;
  AssetLoaderOptions options_;
  std::unordered_map<std::string, std::shared_ptr<detail::AssetEntry>> cache_;   // key: kind + path
  std::unordered_map<uint64_t, std::shared_ptr<detail::AssetEntry>> in_flight_;  // by job id
  std::vector<Deferred> deferred_;  // callbacks on entries that need no worker
  uint64_t next_job_ = 1;
  uint64_t pumps_ = 0;
  Engine* engine_ = nullptr;
  uint64_t update_token_ = 0;

  // [SECTION] shared with the loader threads, under mutex_
  mutable std::mutex mutex_;
  std::condition_variable work_cv_;
  std::condition_variable done_cv_;
  std::deque<Job> jobs_;
  std::vector<Result> results_;
  std::multimap<uint64_t, uint64_t> unfinished_;  // stamp -> job id, for complete_next_frame
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

// The file part of a load, shared by both paths: read, decode, parse. Safe on any thread;
// throws AssetError. Prefabs come back parsed but not yet checked against the registry.
std::shared_ptr<Asset> ReadAsset(const std::filesystem::path& file, const std::string& path, AssetKind kind);

}  // namespace eng
