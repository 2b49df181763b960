// parapet-publish: makes an update folder that any static HTTP server with Range support serves.
//   parapet-publish CONTENT_DIR OUT_DIR --app-version V --res-version V [--notice TEXT]
//                   [--key FILE] [--update-url URL]
//   parapet-publish --keygen FILE
// OUT_DIR gets version.xml (with its 4-byte length prefix), res_index.xml, every file as
// file_md5 and, with --key, version.xml.sig and res_index.xml.sig (Ed25519 over the XML bytes).
// OUT_DIR/ship/ gets the unprefixed version.xml and res_index.xml the client ships with.
// --keygen writes the private key (owner-only, PEM) to FILE and the public key to FILE.pub.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include "tools/update_index/update_index.h"

namespace {

namespace fs = std::filesystem;
namespace ui = parapet::update_index;

// Publishes a content folder in one run, or makes a signing key pair and stops. main parses the
// arguments, scans the folder into entries, turns them into the index XML and then builds the
// version XML around that index's MD5, so the index must exist first. Files are copied under names
// that carry their digests, and the optional signatures cover the same strings that were built in
// memory. Helpers report failure by throwing; main turns bad arguments into exit code 2 and other
// failures into 1.
constexpr const char* kUsage =
    "usage: parapet-publish CONTENT_DIR OUT_DIR --app-version V --res-version V [--notice TEXT] [--key FILE] "
    "[--update-url URL]\n"
    "       parapet-publish --keygen FILE\n";

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// Reads the whole file in binary mode, so the bytes arrive without newline translation. A file
// that cannot be opened throws; an empty one gives an empty string.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) { throw std::runtime_error("cannot read " + path.string()); }
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Creates missing parent directories, then replaces any earlier content.
void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  // Flushing before the test brings out errors on bytes still in the buffer; the destructor would
  // swallow them.
  if (!out.flush()) { throw std::runtime_error("cannot write " + path.string()); }
}

// Encodes either half of the pair as PEM in a memory BIO. The null cipher and password arguments
// leave the private key unencrypted, so its protection rests on the file mode KeyGen sets.
std::string PemOf(EVP_PKEY* key, bool private_key) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
  const int ok = private_key ? PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr)
                             : PEM_write_bio_PUBKEY(bio.get(), key);
  if (ok != 1) { throw std::runtime_error("cannot encode the key"); }
  char* data = nullptr;
  // The pointer refers to memory the BIO owns, so the bytes are copied into the returned string
  // before the BIO is freed.
  const long n = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<size_t>(n));
}

// Encodes the private key before opening the file, so a failed encoding does not truncate an
// existing one. The mode given to open applies only to a newly created file; fchmod covers one
// that already existed, and runs before any key bytes are written.
int KeyGen(const fs::path& file) {
  KeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free);
  if (!key) { throw std::runtime_error("cannot make an Ed25519 key"); }
  const std::string secret = PemOf(key.get(), true);
  // Owner-only from the first byte: the file is created with mode 0600, never widened.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) { throw std::runtime_error("cannot create " + file.string()); }
  ::fchmod(fd, 0600);
  // A short write counts as failure. The result is kept so the descriptor is closed before the
  // throw.
  const bool written = ::write(fd, secret.data(), secret.size()) == static_cast<ssize_t>(secret.size());
  ::close(fd);
  if (!written) { throw std::runtime_error("cannot write " + file.string()); }
  WriteFile(file.string() + ".pub", PemOf(key.get(), false));
  std::cout << "private key written to " << file.string() << " (owner-only); public key to " << file.string()
            << ".pub (ship it as content/update_key.pub)\n";
  return 0;
}

// Ed25519 takes the whole message in one call and does its own hashing, hence the null digest. n
// goes in as the buffer size, 64 bytes being the length of an Ed25519 signature, and comes back as
// the length used.
std::string Sign(EVP_PKEY* key, const std::string& message) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  size_t n = 64;
  std::string signature(n, '\0');
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key) != 1 ||
      EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &n,
                     reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1) {
    throw std::runtime_error("signing failed");
  }
  signature.resize(n);
  return signature;
}

KeyPtr LoadPrivateKey(const fs::path& file) {
  const std::string pem = ReadAll(file);
  // The BIO reads straight from pem without copying it, so pem has to outlive the BIO.
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())),
                                                &BIO_free);
  KeyPtr key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
  // Another key type in valid PEM is refused here, before Sign can use it.
  if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) {
    throw std::runtime_error(file.string() + " is not an Ed25519 private key in PEM form");
  }
  return key;
}

// Puts the length of the XML in front as four bytes, lowest first. For 300 bytes (0x12C) the
// prefix is 2C 01 00 00; the prefix does not count itself.
std::string Prefixed(const std::string& xml) {
  const auto n = static_cast<uint32_t>(xml.size());
  std::string out;
  for (int i = 0; i < 4; ++i) { out += static_cast<char>((n >> (8 * i)) & 0xFF); }
  return out + xml;
}

}  // namespace

int main(int argc, char** argv) {
  std::string content;
  std::string out;
  std::string app;
  std::string res;
  std::string notice;
  std::string key_file;
  std::string update_url;
  std::string keygen;
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string arg = argv[i];
      // Takes the next argument as the option's value and advances i, so the loop does not see it
      // again. An option at the end of the line throws.
      const auto value = [&]() -> std::string {
        if (i + 1 >= argc) { throw std::invalid_argument(arg + " needs a value"); }
        return argv[++i];
      };
      if (arg == "--app-version") {
        app = value();
      } else if (arg == "--res-version") {
        res = value();
      } else if (arg == "--notice") {
        notice = value();
      } else if (arg == "--key") {
        key_file = value();
      } else if (arg == "--update-url") {
        update_url = value();
      } else if (arg == "--keygen") {
        keygen = value();
      } else if (arg.starts_with("--")) {
        throw std::invalid_argument("unknown option " + arg);
      } else if (content.empty()) {
        content = arg;
      } else if (out.empty()) {
        out = arg;
      } else {
        throw std::invalid_argument("one CONTENT_DIR and one OUT_DIR");
      }
    }
    // Key generation wins over publishing: positional arguments and versions given with it are
    // ignored.
    if (!keygen.empty()) { return KeyGen(keygen); }
    if (content.empty() || out.empty() || app.empty() || res.empty()) {
      throw std::invalid_argument("missing arguments");
    }
  } catch (const std::invalid_argument& e) {
    std::cerr << "parapet-publish: " << e.what() << "\n" << kUsage;
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "parapet-publish: " << e.what() << "\n";
    return 1;
  }
  try {
    const auto entries = ui::Scan(content);
    const std::string index = ui::IndexXml(entries);
    // riMD5 ties the version file to this exact index text, so the string hashed here must be the
    // one written and signed below.
    std::vector<std::pair<std::string, std::string>> attributes = {{"riMD5", ui::Md5Hex(index)}};
    if (!update_url.empty()) { attributes.emplace_back("updateUrl", update_url); }
    if (!notice.empty()) { attributes.emplace_back("notice", notice); }
    const std::string version = ui::VersionXml(app, res, attributes);
    for (const ui::Entry& e : entries) {
      // The digest is appended to the relative path, so "maps/a.bin" becomes "maps/a.bin_" plus 32
      // hex digits. Changed content gets a new name and copies from earlier runs stay beside it;
      // unchanged content overwrites its own copy.
      const fs::path target = fs::path(out) / (e.file + "_" + e.md5);
      fs::create_directories(target.parent_path());
      fs::copy_file(fs::path(content) / e.file, target, fs::copy_options::overwrite_existing);
    }
    // Only the file on disk has the prefix. The signature below covers the bare XML, so a verifier
    // has to drop the first four bytes.
    WriteFile(fs::path(out) / "version.xml", Prefixed(version));
    WriteFile(fs::path(out) / "res_index.xml", index);
    if (!key_file.empty()) {
      const KeyPtr key = LoadPrivateKey(key_file);
      WriteFile(fs::path(out) / "version.xml.sig", Sign(key.get(), version));
      WriteFile(fs::path(out) / "res_index.xml.sig", Sign(key.get(), index));
    }
    // The shipped version file carries just the two versions, without riMD5, update URL or notice.
    WriteFile(fs::path(out) / "ship" / "version.xml", ui::VersionXml(app, res));
    WriteFile(fs::path(out) / "ship" / "res_index.xml", index);
    std::cout << "published " << entries.size() << " files, app " << app << ", resources " << res
              << (key_file.empty() ? ", unsigned" : ", signed") << ", to " << out << "\n";
  } catch (const std::exception& e) {
    std::cerr << "parapet-publish: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
