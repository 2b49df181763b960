// File work of the hot update (see update_files.h).
#include "client/update/update_files.h"
#include "client/update/version_def.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include <openssl/evp.h>

namespace game::update_files {

namespace fs = std::filesystem;

namespace {

// Carries out the disk, XML and digest work of an update. Saving runs from SaveXmlAtomic through
// WriteAtomic, which fills a temporary file, to ReplaceAtomic, which syncs and renames it; loading
// runs from ReadBytes to ParseXml. MD5 digests come from memory, from a finished file, or from a
// thread that follows a file still growing. Names from a resource index are checked before they
// become stored names, and length-prefixed bodies are cut to size. Errno has to run straight after
// the failing call, before another call overwrites errno.
std::string Errno() { return std::strerror(errno); }

// Flushes a file's data to the disk; the folder too, so a rename survives a power cut.
bool SyncPath(const fs::path& path, bool directory) {
  // fsync works on a read-only descriptor, so nothing needs opening for writing. O_DIRECTORY makes
  // the open fail when the path is not a folder.
  const int fd = ::open(path.c_str(), directory ? O_RDONLY | O_DIRECTORY : O_RDONLY);
  if (fd < 0) { return false; }
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// The file must sit in the target's folder because rename cannot cross file systems. Process id
// and counter keep names apart: "a.xml" becomes ".a.xml.tmp-", the id, "-1" on the first call.
fs::path TempBeside(const fs::path& path) {
  static unsigned counter = 0;
  return path.parent_path() / ("." + path.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                               std::to_string(++counter));
}

// Writes the high four bits first and keeps leading zeros, so 0x0A gives "0a" and a 16-byte digest
// always gives 32 digits.
std::string Hex(const unsigned char* bytes, unsigned n) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (unsigned i = 0; i < n; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 0xF];
  }
  return out;
}

// Lets unique_ptr free the digest context on each early return.
struct MdCtxFree {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

}  // namespace

// An empty file gives an empty vector, which differs from the nullopt of a failed read.
std::optional<std::vector<uint8_t>> ReadBytes(const fs::path& path, std::string* error) {
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f) {
    if (error != nullptr) { *error = "cannot open " + path.string() + ": " + Errno(); }
    return std::nullopt;
  }
  std::vector<uint8_t> bytes;
  uint8_t block[10240];
  size_t n = 0;
  while ((n = std::fread(block, 1, sizeof block, f.get())) > 0) {
    bytes.insert(bytes.end(), block, block + n);
  }
  // fread returns 0 both at the end and on a failure; only ferror tells them apart.
  if (std::ferror(f.get())) {
    if (error != nullptr) { *error = "cannot read " + path.string() + ": " + Errno(); }
    return std::nullopt;
  }
  return bytes;
}

bool ReplaceAtomic(const fs::path& temp, const fs::path& path, std::string* error) {
  // The data must reach the disk before the rename, or a power cut could leave the final name on
  // incomplete contents. On failure the temporary file stays for the caller to remove, as
  // WriteAtomic does.
  if (!SyncPath(temp, false)) {
    if (error != nullptr) { *error = "cannot sync " + temp.string() + ": " + Errno(); }
    return false;
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    if (error != nullptr) {
      *error = "cannot rename " + temp.string() + " to " + path.string() + ": " + Errno();
    }
    return false;
  }
  // The result is ignored because the rename has already taken effect. A bare file name has an
  // empty parent path, which stands for the current folder.
  SyncPath(path.parent_path().empty() ? fs::path(".") : path.parent_path(), true);
  return true;
}

bool WriteAtomic(const fs::path& path, std::string_view bytes, std::string* error) {
  const fs::path temp = TempBeside(path);
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (f == nullptr) {
    if (error != nullptr) { *error = "cannot create " + temp.string() + ": " + Errno(); }
    return false;
  }
  // fwrite may only fill the buffer, so fflush is what brings out errors such as a full disk.
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fflush(f) == 0;
  // Taken before fclose, which may change errno.
  std::string why = ok ? std::string() : Errno();
  // Closing can report a write error too, but an earlier failure keeps its own reason.
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    why = Errno();
  }
  if (ok) {
    // ReplaceAtomic fills error itself, so the branch below covers write failures only.
    ok = ReplaceAtomic(temp, path, error);
  } else if (error != nullptr) {
    *error = "cannot write " + temp.string() + ": " + why;
  }
  if (!ok) {
    std::error_code ec;
    // The error_code form does not throw, and a failed removal does not replace the reason already
    // reported.
    fs::remove(temp, ec);
  }
  return ok;
}

bool ParseXml(std::string_view text, std::string_view source, pugi::xml_document& doc, std::string* error) {
  doc.reset();
  const pugi::xml_parse_result result =
      doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!result) {
    if (error != nullptr) {
      *error =
          std::string(source) + ": " + result.description() + " at byte " + std::to_string(result.offset);
    }
    // Clears whatever was parsed before the error, so a failed call leaves an empty document and
    // not a partial tree.
    doc.reset();
    return false;
  }
  return true;
}

bool LoadXml(const fs::path& path, pugi::xml_document& doc, std::string* error) {
  const auto bytes = ReadBytes(path, error);
  if (!bytes) {
    doc.reset();
    return false;
  }
  return ParseXml(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                  path.string(), doc, error);
}

bool SaveXmlAtomic(const pugi::xml_document& doc, const fs::path& path, std::string* error) {
  // The whole text is built in memory first, so the disk is touched only once it is complete.
  std::ostringstream out;
  doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
  return WriteAtomic(path, out.str(), error);
}

std::string Md5OfBytes(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned n = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &n, EVP_md5(), nullptr);
  return Hex(digest, n);
}

// Hashes block by block, so memory use does not grow with the file. An empty result always means
// failure, since even an empty file has a 32-digit digest.
std::string Md5OfFile(const fs::path& path, std::string* error) {
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f) {
    if (error != nullptr) { *error = "cannot open " + path.string() + ": " + Errno(); }
    return {};
  }
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1) {
    if (error != nullptr) { *error = "MD5 is not available"; }
    return {};
  }
  unsigned char block[10240];
  size_t n = 0;
  while ((n = std::fread(block, 1, sizeof block, f.get())) > 0) { EVP_DigestUpdate(ctx.get(), block, n); }
  if (std::ferror(f.get())) {
    if (error != nullptr) { *error = "cannot read " + path.string() + ": " + Errno(); }
    return {};
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned len = 0;
  EVP_DigestFinal_ex(ctx.get(), digest, &len);
  return Hex(digest, len);
}

// While the thread runs, it alone uses ctx, file and failed; stop is the one member both sides
// touch, hence atomic. The owner reads the others only after joining.
struct FollowingMd5::State {
  std::filesystem::path path;
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx;
  FILE* file = nullptr;
  bool failed = false;
  std::atomic<bool> stop{false};
  std::thread thread;

  // Hashes what the file holds past what was read; false when nothing was there.
  bool ReadMore() {
    // Each thread gets its own 262144-byte buffer, since the follower and later the caller of
    // Finish both read through here.
    static thread_local std::vector<unsigned char> block(size_t{1} << 18);
    const size_t n = std::fread(block.data(), 1, block.size(), file);
    if (n > 0) { EVP_DigestUpdate(ctx.get(), block.data(), n); }
    if (std::ferror(file)) { failed = true; }
    std::clearerr(file);  // EOF is only "for now": the writer may append more
    return n > 0;
  }
};

FollowingMd5::FollowingMd5() = default;

// Covers an object dropped without Finish. The join comes before fclose because the thread reads
// from that file, and destroying a std::thread that is still joinable ends the program.
FollowingMd5::~FollowingMd5() {
  if (state_ && state_->thread.joinable()) {
    state_->stop.store(true);
    state_->thread.join();
  }
  if (state_ && state_->file != nullptr) { std::fclose(state_->file); }
}

// Must not be called again while an earlier thread is running, since replacing state_ would
// destroy that thread unjoined. A setup failure is only noted in failed and shows as an empty
// result from Finish.
void FollowingMd5::Start(const fs::path& path) {
  state_ = std::make_unique<State>();
  state_->path = path;
  state_->ctx.reset(EVP_MD_CTX_new());
  state_->file = std::fopen(path.c_str(), "rb");
  if (!state_->ctx || state_->file == nullptr ||
      EVP_DigestInit_ex(state_->ctx.get(), EVP_md5(), nullptr) != 1) {
    state_->failed = true;
    return;
  }
  // The thread may hold a bare pointer because both Finish and the destructor join it before the
  // state goes away.
  State* s = state_.get();
  s->thread = std::thread([s] {
    while (!s->stop.load()) {
      // Sleeps only when nothing new was there, so a backlog is read without pauses.
      if (!s->ReadMore()) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
    }
  });
}

// Call it once per Start: it finalises the digest and closes the file.
std::string FollowingMd5::Finish() {
  if (!state_) { return {}; }
  if (state_->thread.joinable()) {
    state_->stop.store(true);
    state_->thread.join();
  }
  if (state_->failed) { return {}; }
  // The thread may have stopped with bytes still unread; after the join this thread hashes the
  // rest, continuing from the same file position.
  while (state_->ReadMore()) {}
  if (state_->failed) { return {}; }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned len = 0;
  EVP_DigestFinal_ex(state_->ctx.get(), digest, &len);
  std::fclose(state_->file);
  state_->file = nullptr;
  return Hex(digest, len);
}

bool IsSafeRelativePath(std::string_view file, std::string* why) {
  const auto fail = [why](std::string text) {
    if (why != nullptr) { *why = std::move(text); }
    return false;
  };
  if (file.empty()) { return fail("the path is empty"); }
  for (const char c : file) {
    // Where char is signed, bytes of 0x80 and up are negative and would pass for control
    // characters, which would refuse UTF-8 names.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) { return fail("the path holds a control character"); }
    if (c == '\\') { return fail("the path holds a backslash"); }
  }
  if (file.front() == '/') { return fail("the path is absolute"); }
  if (file.size() >= 2 && file[1] == ':') { return fail("the path starts with a drive letter"); }
  size_t start = 0;
  // The comparison includes the end so a trailing slash is caught: for "a/", start reaches 2, the
  // size, and the last element is empty.
  while (start <= file.size()) {
    const size_t slash = file.find('/', start);
    const std::string_view part =
        file.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (part.empty()) { return fail("the path has an empty element"); }
    if (part == "..") { return fail("the path has a \"..\" element"); }
    if (part == ".") { return fail("the path has a \".\" element"); }
    if (slash == std::string_view::npos) { break; }
    start = slash + 1;
  }
  return true;
}

ResElement ToElement(const pugi::xml_node& node) {
  ResElement elem;
  for (const pugi::xml_attribute& a : node.attributes()) {
    elem.attributes.emplace_back(a.name(), a.value());
  }
  return elem;
}

// Matches only Res nodes directly under /Root/Resources and returns the first in document order.
pugi::xml_node FindRes(const pugi::xml_document& doc, const std::string& file) {
  pugi::xpath_variable_set vars;
  vars.add("file", pugi::xpath_type_string);
  vars.set("file", file.c_str());
  const pugi::xpath_query query("/Root/Resources/Res[@file=$file]", &vars);
  return query.evaluate_node(doc).node();
}

// Here why must not be null, as it is written without a test.
std::string SafeStoredName(const std::string& file, const std::string& md5, std::string* why) {
  if (!IsSafeRelativePath(file, why)) { return {}; }
  // Checked on its own because a digest such as "x/y" could add a folder level that the path check
  // accepts.
  if (md5.find_first_of("/\\") != std::string::npos) {
    *why = "the digest holds a path separator";
    return {};
  }
  std::string name = VersionDef::InsertMD5ToFilename(file, md5);
  // The finished name is checked again, since inserting the digest changes the path.
  if (!IsSafeRelativePath(name, why)) { return {}; }
  return name;
}

std::optional<PrefixedBody> CutLengthPrefix(std::span<const uint8_t> body, size_t prefix_bytes,
                                            std::string* why) {
  // The length is always read from 4 bytes: a shorter prefix would read past it.
  if (prefix_bytes < 4) {
    *why = "a length prefix of " + std::to_string(prefix_bytes) + " bytes is shorter than its 4-byte length";
    return std::nullopt;
  }
  if (body.size() < prefix_bytes) {
    *why = std::to_string(body.size()) + " bytes, shorter than the " + std::to_string(prefix_bytes) +
           "-byte length prefix";
    return std::nullopt;
  }
  // Put together byte by byte, so the host's byte order does not matter: 10 27 00 00 in
  // hexadecimal gives 10000.
  const uint32_t raw = static_cast<uint32_t>(body[0]) | (static_cast<uint32_t>(body[1]) << 8) |
                       (static_cast<uint32_t>(body[2]) << 16) | (static_cast<uint32_t>(body[3]) << 24);
  PrefixedBody out;
  // Read as signed, so FF FF FF FF gives -1; then everything after the prefix is kept and
  // complete() is false.
  out.announced = static_cast<int32_t>(raw);
  out.after_prefix = body.size() - prefix_bytes;
  // Nothing past the length the prefix announces is kept; after_prefix still counts it.
  const size_t keep =
      out.announced >= 0 ? std::min(out.after_prefix, static_cast<size_t>(out.announced)) : out.after_prefix;
  // A view into body, which must outlive the result. With an 8-byte prefix, 30 bytes in all and 20
  // announced, after_prefix is 22, 20 bytes are kept and complete() is false.
  out.kept = body.subspan(prefix_bytes, keep);
  return out;
}

}  // namespace game::update_files
