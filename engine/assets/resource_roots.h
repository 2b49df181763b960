// The folders resources are looked up in: the shipped package folders and the persistent
// (downloaded) folders, searched in an order the game picks at start-up. A resource path is
// always relative to a root; absolute paths, ".." steps and links that resolve outside the
// roots are refused, so a lookup never leaves them.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

enum class RootKind { Package, Persistent };
enum class RootPriority { PackageFirst, PersistentFirst };

class ResourceRoots {
 public:
  ResourceRoots() = default;
  // The shipped content folder and the persistent folder of eng::Paths, package first.
  static ResourceRoots FromPaths();

  // Roots of one kind are searched in the order they were added.
  void Add(std::filesystem::path root, RootKind kind);
  void Clear() { roots_.clear(); }
  bool Empty() const { return roots_.empty(); }
  void SetPriority(RootPriority priority) { priority_ = priority; }
  RootPriority priority() const { return priority_; }

  // Every root in search order: the preferred kind's roots first.
  std::vector<std::filesystem::path> SearchOrder() const;

  // The path with "." steps and repeated slashes dropped, "a/b/c.png"; throws AssetError for an
  // empty or absolute path or one with a ".." step.
  static std::string NormalizeRelative(std::string_view path);

  // First regular file named by path in search order; nullopt when no root has it. Throws
  // AssetError for a refused path.
  std::optional<std::filesystem::path> Find(std::string_view path) const;
  // As Find, but a missing file is an AssetError naming the path and the roots searched.
  std::filesystem::path Resolve(std::string_view path) const;

  // Find over an explicit search order (worker threads use a copy of SearchOrder()). A file
  // whose real path (links resolved) lies outside every root of the order is refused with an
  // AssetError, like a ".." step.
  static std::optional<std::filesystem::path> FindIn(const std::vector<std::filesystem::path>& order,
                                                     const std::string& normalized);
  // Whether real (a resolved path) is real_root or lies below it, by whole path steps.
  static bool IsWithin(const std::filesystem::path& real, const std::filesystem::path& real_root);
  static std::string NotFoundMessage(const std::vector<std::filesystem::path>& order,
                                     const std::string& normalized);

  // A process-wide mapper asked first for every lookup, with the normalized path: a file it
  // names is used instead of searching the roots (the game points updated resources at their
  // downloaded copies; the engine knows nothing of updates). It runs on loader threads too, so
  // it must be thread-safe. Null removes it.
  using PathMapper = std::function<std::optional<std::filesystem::path>(const std::string& normalized)>;
  static void SetPathMapper(PathMapper mapper);

 private:
  struct Root {
    std::filesystem::path path;
    RootKind kind;
  };
  std::vector<Root> roots_;
  RootPriority priority_ = RootPriority::PackageFirst;
};

}  // namespace eng
