// Resource roots: path checks and lookup in search order.
#include "engine/assets/resource_roots.h"

#include <memory>
#include <mutex>
#include <system_error>

#include "engine/assets/asset_error.h"
#include "engine/platform/paths.h"

namespace eng {

// The order of these two calls doesn't decide which root is searched first, as their kinds differ;
// priority_ does.
ResourceRoots ResourceRoots::FromPaths() {
  ResourceRoots roots;
  roots.Add(Paths::ContentPath(), RootKind::Package);
  roots.Add(Paths::PersistentDataPath(), RootKind::Persistent);
  return roots;
}

void ResourceRoots::Add(std::filesystem::path root, RootKind kind) {
  roots_.push_back({std::move(root), kind});
}

// Two passes put the preferred kind first and keep the order of adding within each kind. Package
// A, persistent B and package C give A, C, B with PackageFirst and B, A, C otherwise.
std::vector<std::filesystem::path> ResourceRoots::SearchOrder() const {
  const RootKind first = priority_ == RootPriority::PackageFirst ? RootKind::Package : RootKind::Persistent;
  std::vector<std::filesystem::path> order;
  order.reserve(roots_.size());
  for (const auto& r : roots_) {
    if (r.kind == first) { order.push_back(r.path); }
  }
  for (const auto& r : roots_) {
    if (r.kind != first) { order.push_back(r.path); }
  }
  return order;
}

// Drops empty and "." parts, so "textures//./wall.png" becomes "textures/wall.png". A ".." part is
// refused wherever it stands, even in "a/../b", instead of being resolved.
std::string ResourceRoots::NormalizeRelative(std::string_view path) {
  const auto refuse = [&](std::string_view why) {
    std::string shown(path);
    for (char& c : shown) {
      // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed and
      // would be replaced as well.
      if (static_cast<unsigned char>(c) < 0x20) {
        c = '?';  // control bytes would cut or garble the text
      }
    }
    return AssetError("resource path '" + shown + "': " + std::string(why));
  };
  if (path.empty()) { throw refuse("empty path"); }
  // A NUL would end the path early in system calls that take C strings, so the file opened would
  // not be the one checked.
  if (path.find('\0') != std::string_view::npos) { throw refuse("contains a NUL character"); }
  if (path.front() == '/') {
    throw refuse("absolute paths are refused; resources are looked up inside the resource roots");
  }
  std::string out;
  size_t start = 0;
  // For "a/b" the parts start at 0 and 2, and start then becomes 4, which ends the loop. After a
  // trailing slash start equals the size, giving one last empty part that is skipped.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) { end = path.size(); }
    const std::string_view part = path.substr(start, end - start);
    if (part == "..") { throw refuse("'..' would leave the resource roots"); }
    if (!part.empty() && part != ".") {
      if (!out.empty()) { out += '/'; }
      out += part;
    }
    start = end + 1;
  }
  // Reached by paths such as "." or "./", whose parts were all dropped.
  if (out.empty()) { throw refuse("names no file"); }
  return out;
}

// Compares whole path components, so "/data/rooted" is not within "/data/root" although the text
// begins the same. Both paths must already be canonical, as links are not followed here.
bool ResourceRoots::IsWithin(const std::filesystem::path& real, const std::filesystem::path& real_root) {
  auto r = real_root.begin();
  auto p = real.begin();
  for (; r != real_root.end(); ++r, ++p) {
    if (r->empty()) {
      continue;  // a trailing separator of the root
    }
    if (p == real.end() || *p != *r) { return false; }
  }
  return true;
}

namespace {
std::mutex g_mapper_mutex;
std::shared_ptr<const ResourceRoots::PathMapper> g_mapper;
}  // namespace

void ResourceRoots::SetPathMapper(PathMapper mapper) {
  std::lock_guard lock(g_mapper_mutex);
  // An empty mapper is stored as null, which turns mapping off. The old one stays alive until
  // lookups still using it are done.
  g_mapper = mapper ? std::make_shared<const PathMapper>(std::move(mapper)) : nullptr;
}

// Expects a path that has been through NormalizeRelative. The mapper is asked first, then the
// roots in order; the first hit wins.
std::optional<std::filesystem::path> ResourceRoots::FindIn(const std::vector<std::filesystem::path>& order,
                                                           const std::string& normalized) {
  std::shared_ptr<const PathMapper> mapper;
  {
    // The lock covers only the copy of the pointer, so the mapper runs unlocked and may take its
    // time.
    std::lock_guard lock(g_mapper_mutex);
    mapper = g_mapper;
  }
  if (mapper) {
    if (auto mapped = (*mapper)(normalized)) { return mapped; }
  }
  for (const auto& root : order) {
    std::filesystem::path candidate = root / normalized;
    std::error_code ec;
    // A missing file, a directory or a failed query all just move on to the next root.
    if (!std::filesystem::is_regular_file(candidate, ec)) { continue; }
    // A link inside a root may lead anywhere; what it resolves to must lie in one of the roots,
    // as a ".." step would have to.
    const std::filesystem::path real = std::filesystem::canonical(candidate, ec);
    // Stays false when the candidate itself can't be resolved, so that case is refused too. A link
    // from one root into another is accepted, and a root that can't be resolved is passed over.
    bool inside = false;
    for (const auto& any : order) {
      std::error_code root_ec;
      const std::filesystem::path real_root = std::filesystem::canonical(any, root_ec);
      if (!ec && !root_ec && IsWithin(real, real_root)) {
        inside = true;
        break;
      }
    }
    if (!inside) {
      // Throws instead of trying the next root, so a refused link isn't silently replaced by a
      // file of the same name elsewhere.
      throw AssetError("resource path '" + normalized + "': " + candidate.string() +
                       " is a link that leads outside the resource roots; refused");
    }
    return candidate;
  }
  return std::nullopt;
}

std::string ResourceRoots::NotFoundMessage(const std::vector<std::filesystem::path>& order,
                                           const std::string& normalized) {
  if (order.empty()) { return normalized + ": not found (no resource roots are set)"; }
  std::string text = normalized + ": not found in the resource roots (";
  for (size_t i = 0; i < order.size(); ++i) {
    if (i > 0) { text += ", "; }
    text += order[i].string();
  }
  return text + ")";
}

// Only a file that isn't found gives nullopt; a malformed path or a link leading outside still
// throws.
std::optional<std::filesystem::path> ResourceRoots::Find(std::string_view path) const {
  return FindIn(SearchOrder(), NormalizeRelative(path));
}

std::filesystem::path ResourceRoots::Resolve(std::string_view path) const {
  const std::string normalized = NormalizeRelative(path);
  // Computed once, so the error lists exactly the roots that were searched.
  const auto order = SearchOrder();
  if (auto found = FindIn(order, normalized)) { return *found; }
  throw AssetError(NotFoundMessage(order, normalized));
}

}  // namespace eng
