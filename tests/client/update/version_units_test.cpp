// Version numbers, MD5 file names, index path checks and the update's address rules.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "client/update/c_version.h"
#include "client/update/update_files.h"
#include "client/update/update_url.h"
#include "client/update/version_def.h"

namespace game {
namespace {

// Checks the building blocks of the update one by one, without an engine or a server. Most tests
// walk a table of inputs and print the failing one; the refusal tables for paths, length prefixes
// and addresses also demand a reason text. The last two tests work on real files: one compares the
// content folder with its index in both directions, the other digests a temporary file while it is
// still being written.
TEST(CVersionTest, CompareUsesTheReversedSignAndMissingPartsCountAsZero) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  // The result is 1 when the first version is the older one. Parts compare as numbers, so 1.2
  // against 1.10 is 2 against 10 and gives 1; 1.0.1 against 1 compares its last part with an
  // implied 0 and gives -1.
  for (const Case& c : {Case{"1.2", "1.10", 1}, Case{"2", "1.9.9", -1}, Case{"1.0", "1", 0},
                        Case{"1.0.0", "1", 0}, Case{"1.0.1", "1", -1}, Case{"-1", "0", 1}}) {
    EXPECT_EQ(CVersion::Compare(CVersion(c.a), CVersion(c.b)), c.expected) << c.a << " vs " << c.b;
  }
  // The operators keep the usual sense although Compare's sign is reversed: 1.10 is greater than
  // 1.2.
  EXPECT_TRUE(CVersion("1.10") > CVersion("1.2"));
  EXPECT_TRUE(CVersion("1.0") <= CVersion("1"));
  EXPECT_FALSE(CVersion("1.0") != CVersion("1"));
}

TEST(CVersionTest, TextFormAndParsing) {
  EXPECT_EQ(CVersion("01.002").ToString(), "1.2");
  EXPECT_EQ(CVersion(" 3 . +4").ToString(), "3.4");
  EXPECT_EQ(CVersion().ToString(), "0");
  // An empty part refuses the whole text, wherever it stands, and so does a number too large for
  // 32 bits.
  for (const char* bad : {"", "1..2", "1.x", "1.", "abc", "99999999999"}) {
    EXPECT_FALSE(CVersion::Parse(bad).has_value()) << bad;
  }
  CVersion v("1.5");
  EXPECT_FALSE(v.Set("nope"));
  EXPECT_EQ(v.ToString(), "1.5");  // a failed Set keeps the old value
}

TEST(VersionDefTest, Md5FileNames) {
  const std::string md5(32, 'a');
  EXPECT_FALSE(VersionDef::IsMD5FileName(md5));        // exactly 32 characters
  EXPECT_TRUE(VersionDef::IsMD5FileName("x_" + md5));  // one letter, "_", 32 more
  // Same length as the accepted name above, 34 characters, but the last 32 (20 + 1 + 11) contain
  // an underscore, so they are no digest.
  EXPECT_FALSE(VersionDef::IsMD5FileName("x_" + std::string(20, 'a') + "_" + std::string(11, 'a')));
  EXPECT_EQ(VersionDef::GetMD5SuffixFromFileName("Config/a.k_" + md5), md5);
  EXPECT_EQ(VersionDef::GetMD5SuffixFromFileName("plain.k"), "");
  EXPECT_EQ(VersionDef::InsertMD5ToFilename("a/b.k", "ff"), "a/b.k_ff");
}

TEST(UpdateFilesTest, IndexPathsThatCouldLeaveTheFolderAreRefused) {
  // Dots are refused only as a whole path part: "..a" and "b.." are ordinary names.
  for (const char* ok : {"a", "Config/enemy.k", "a'b", "dir/with space.png", "..a/b.."}) {
    EXPECT_TRUE(update_files::IsSafeRelativePath(ok, nullptr)) << ok;
  }
  // These are std::string, not const char*, because the last one holds a NUL: the explicit length
  // 3 keeps the "b" after it, which a C string would lose.
  for (const std::string& bad :
       {std::string(""), std::string("../x"), std::string("a/../../x"), std::string("/etc/x"),
        std::string("a\\b"), std::string("C:/x"), std::string("a//b"), std::string("./a"), std::string("a/"),
        std::string("a\nb"), std::string("a\0b", 3)}) {
    std::string why;
    EXPECT_FALSE(update_files::IsSafeRelativePath(bad, &why)) << bad;
    EXPECT_FALSE(why.empty());
  }
}

TEST(UpdateFilesTest, TheVersionFilesLengthPrefixIsCutAndChecked) {
  struct Case {
    std::vector<uint8_t> body;
    size_t prefix_bytes;
    bool cut;  // a prefix could be read at all
    int64_t announced;
    std::string kept;  // what is written
    bool complete;     // exactly the announced length followed
  };
  const auto body = [](std::vector<uint8_t> prefix, const std::string& xml) {
    prefix.insert(prefix.end(), xml.begin(), xml.end());
    return prefix;
  };
  for (const Case& c : {
           // The prefix is read little-endian, so 3, 0, 0, 0 announces 3 bytes. With "<a>tail"
           // those 3 are kept and the other 4 make it incomplete. Four 0xFF bytes read as signed
           // -1, a length no body can match, yet the bytes that followed are still kept.
           Case{body({3, 0, 0, 0}, "<a>"), 4, true, 3, "<a>", true},
           Case{body({3, 0, 0, 0}, "<a>tail"), 4, true, 3, "<a>", false},  // nothing past the length kept
           Case{body({9, 0, 0, 0}, "<a>"), 4, true, 9, "<a>", false},      // cut short
           Case{body({0xFF, 0xFF, 0xFF, 0xFF}, "<a>"), 4, true, -1, "<a>", false},
           Case{body({0, 0, 0, 0}, ""), 4, true, 0, "", true},
           Case{body({3, 0, 0}, ""), 4, false, 0, "", false},  // shorter than the prefix
           Case{body({1, 0}, "x"), 2, false, 0, "", false},    // a prefix too short to hold a length
       }) {
    std::string why;
    const auto got = update_files::CutLengthPrefix(c.body, c.prefix_bytes, &why);
    ASSERT_EQ(got.has_value(), c.cut) << why;
    // Without a result there is nothing to compare, so a refused body is checked only for its
    // reason.
    if (!got) {
      EXPECT_FALSE(why.empty());
      continue;
    }
    EXPECT_EQ(got->announced, c.announced);
    EXPECT_EQ(std::string(got->kept.begin(), got->kept.end()), c.kept);
    EXPECT_EQ(got->complete(), c.complete);
  }
}

TEST(UpdateUrlTest, OnlyHttpsOrLoopbackHttpIsAllowed) {
  // The scheme is matched without regard to case, and loopback covers other 127.x addresses and
  // the IPv6 form, with or without a port.
  for (const char* ok : {"https://updates.example.com/p", "HTTPS://x.org", "http://127.0.0.1:8080/u",
                         "http://localhost/u", "http://[::1]:9/u", "http://127.1.2.3/"}) {
    EXPECT_TRUE(update_url::IsAllowed(ok, nullptr)) << ok;
  }
  // The whole host has to be loopback: 127.0.0.1.evil.com merely starts like one. A scheme with no
  // host after it is refused too.
  for (const char* bad : {"http://updates.example.com/p", "ftp://127.0.0.1/x", "file:///etc/passwd", "",
                          "http://127.0.0.1.evil.com/", "http://user@evil.com@127.0.0.1x/", "https://"}) {
    std::string why;
    EXPECT_FALSE(update_url::IsAllowed(bad, &why)) << bad;
    EXPECT_FALSE(why.empty()) << bad;
  }
}

TEST(UpdateUrlTest, StampIsNumericAndJoinsAnExistingQuery) {
  const std::string plain = update_url::AddStamp("http://h/version.xml");
  const size_t q = plain.find('?');
  ASSERT_NE(q, std::string::npos);
  // Everything after the "?" must be digits; npos means no other character was found.
  EXPECT_EQ(plain.substr(q + 1).find_first_not_of("0123456789"), std::string::npos) << plain;
  const std::string joined = update_url::AddStamp("http://h/v.xml?channel=beta");
  EXPECT_NE(joined.find("?channel=beta&"), std::string::npos) << joined;
}

TEST(UpdateUrlTest, RedirectTargetsResolveAgainstTheRequest) {
  // A relative target replaces the last path part and drops the old query, "/z.xml" keeps scheme
  // and host, and "//b.org/z" keeps the scheme alone. A full address is returned as it is, even
  // when it goes from https to http.
  EXPECT_EQ(update_url::Resolve("https://a.org/x/y.xml?q", "z.xml"), "https://a.org/x/z.xml");
  EXPECT_EQ(update_url::Resolve("https://a.org/x/y.xml", "/z.xml"), "https://a.org/z.xml");
  EXPECT_EQ(update_url::Resolve("https://a.org/x/y.xml", "//b.org/z"), "https://b.org/z");
  EXPECT_EQ(update_url::Resolve("https://a.org/x/y.xml", "http://c.org/z"), "http://c.org/z");
}

}  // namespace
}  // namespace game

namespace game {
namespace {

// The build writes the shipped index from content/: every shipped file is listed with its size
// and digest, and nothing else is.
TEST(ShippedIndexTest, ListsEveryShippedFileWithItsDigest) {
  namespace fs = std::filesystem;
  const fs::path content = PARAPET_CONTENT_DIR;
  pugi::xml_document index;
  std::string error;
  ASSERT_TRUE(update_files::LoadXml(content / "res_index.xml", index, &error)) << error;
  size_t listed = 0;
  for (const pugi::xpath_node& node : index.select_nodes("/Root/Resources/Res")) {
    const std::string file = node.node().attribute("file").value();
    ++listed;
    // This direction finds entries whose file is absent or changed; the count further down finds
    // files that no entry lists.
    EXPECT_EQ(update_files::Md5OfFile(content / file), node.node().attribute("md5").value()) << file;
    EXPECT_EQ(std::to_string(fs::file_size(content / file)), node.node().attribute("size").value()) << file;
  }
  size_t files = 0;
  for (const auto& item : fs::recursive_directory_iterator(content)) {
    const std::string rel = fs::relative(item.path(), content).generic_string();
    // The index cannot list its own digest, and the version file is left out as well. The dot test
    // looks at the start of the relative path, so it skips hidden names at the top level and
    // whatever lies under a hidden top folder.
    if (item.is_regular_file() && rel != "res_index.xml" && rel != "version.xml" && !rel.starts_with(".")) {
      ++files;
    }
  }
  EXPECT_EQ(listed, files);
  pugi::xml_document version;
  ASSERT_TRUE(update_files::LoadXml(content / "version.xml", version, &error)) << error;
  EXPECT_TRUE(CVersion::Parse(version.child("Upgrade").attribute("app_version").value()).has_value());
}

}  // namespace
}  // namespace game

namespace game {
namespace {

// The digest that follows a growing file sees the bytes there at Start and every appended one.
TEST(UpdateFilesTest, FollowingDigestMatchesTheWholeFileWrittenWhileItRuns) {
  // The process id keeps test runs going on at the same time from writing to each other's file.
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("parapet_follow_" + std::to_string(::getpid()));
  std::string all = "already here|";
  { std::ofstream(path, std::ios::binary) << all; }
  update_files::FollowingMd5 follower;
  follower.Start(path);
  {
    // Append mode keeps the 13 bytes written before Start; plain output mode would truncate them.
    std::ofstream out(path, std::ios::binary | std::ios::app);
    for (int i = 0; i < 200; ++i) {
      // Chunk sizes grow from 1000 to 8363 bytes, so reads and writes don't fall on the same
      // boundaries.
      const std::string chunk(static_cast<size_t>(1000 + i * 37), static_cast<char>('a' + i % 26));
      // The flush hands each chunk to the system at once, so it can be read while the loop is
      // still writing.
      out << chunk << std::flush;
      all += chunk;
      if (i % 50 == 0) { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }
    }
  }
  // The stream has closed with its block, so the file is complete before Finish is asked for the
  // digest.
  EXPECT_EQ(follower.Finish(), update_files::Md5OfBytes(all));
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace game
