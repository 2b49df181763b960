// Resource roots: which paths are refused, and the search order of package and persistent
// roots under both priorities.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/assets/asset_error.h"
#include "engine/assets/resource_roots.h"
#include "tests/support/temp_dir.h"

namespace eng::test {
namespace {

TEST(ResourceRootsTest, NormalizesRelativePathsAndRefusesEscapes) {
  struct Case {
    std::string_view in;
    std::string_view out;     // empty: refused
    std::string_view reason;  // part of the refusal text
  };
  const Case cases[] = {
      {"Images/a.png", "Images/a.png", ""},
      {"./Images//a.png", "Images/a.png", ""},
      {"Images/./sub/", "Images/sub", ""},
      {"a..b/c..", "a..b/c..", ""},  // dots inside names are names
      {"../secret.txt", "", "'..' would leave the resource roots"},
      {"Images/../../x", "", "'..' would leave the resource roots"},
      {"Images/..", "", "'..'"},
      {"/etc/passwd", "", "absolute paths are refused"},
      {"", "", "empty path"},
      {"./", "", "names no file"},
      {std::string_view("a\0b", 3), "", "'a?b': contains a NUL character"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.in));
    if (!c.out.empty()) {
      EXPECT_EQ(ResourceRoots::NormalizeRelative(c.in), c.out);
      continue;
    }
    EXPECT_THAT([&] { ResourceRoots::NormalizeRelative(c.in); },
                ::testing::ThrowsMessage<AssetError>(::testing::AllOf(::testing::HasSubstr("resource path '"),
                                                                      ::testing::HasSubstr(c.reason))));
  }
}

TEST(ResourceRootsTest, SearchesPackageFirstByDefaultAndFollowsThePrioritySwitch) {
  TempDir tree;
  const auto pkg1 = tree.Dir("pkg1");
  const auto pkg2 = tree.Dir("pkg2");
  const auto data = tree.Dir("data");
  TempDir::Write(pkg1 / "both.txt", "p1");
  TempDir::Write(data / "both.txt", "d");
  TempDir::Write(pkg2 / "second.txt", "p2");
  TempDir::Write(data / "second.txt", "d");
  TempDir::Write(data / "downloaded.txt", "d");

  ResourceRoots roots;
  roots.Add(data, RootKind::Persistent);  // added first, still searched after the package
  roots.Add(pkg1, RootKind::Package);
  roots.Add(pkg2, RootKind::Package);
  EXPECT_EQ(roots.SearchOrder(), (std::vector<std::filesystem::path>{pkg1, pkg2, data}));
  EXPECT_EQ(roots.Resolve("both.txt"), pkg1 / "both.txt");
  EXPECT_EQ(roots.Resolve("second.txt"), pkg2 / "second.txt");
  EXPECT_EQ(roots.Resolve("downloaded.txt"), data / "downloaded.txt");

  roots.SetPriority(RootPriority::PersistentFirst);
  EXPECT_EQ(roots.SearchOrder(), (std::vector<std::filesystem::path>{data, pkg1, pkg2}));
  EXPECT_EQ(roots.Resolve("both.txt"), data / "both.txt");
  EXPECT_EQ(roots.Resolve("second.txt"), data / "second.txt");

  EXPECT_FALSE(roots.Find("missing.txt").has_value());
  // The roots searched are named.
  EXPECT_THAT([&] { roots.Resolve("missing.txt"); },
              ::testing::ThrowsMessage<AssetError>(
                  ::testing::AllOf(::testing::HasSubstr("missing.txt: not found in the resource roots"),
                                   ::testing::HasSubstr(pkg2.string()))));
  // A folder is not a file, and a refused path never reaches the disk.
  tree.Dir("pkg1/folder.txt");
  EXPECT_FALSE(roots.Find("folder.txt").has_value());
  EXPECT_TRUE(std::filesystem::exists(data / "../pkg1/both.txt"));
  EXPECT_THROW(roots.Find("../pkg1/both.txt"), AssetError);
}

// A link inside a root used to be followed wherever it led (a table linked to /etc/passwd was
// read and quoted). What a path resolves to must lie inside one of the roots.
TEST(ResourceRootsTest, LinksThatLeadOutsideTheRootsAreRefused) {
  TempDir tree;
  const auto pkg = tree.Dir("pkg");
  const auto data = tree.Dir("data");
  const auto outside = tree.Dir("outside");
  TempDir::Write(outside / "secret.k", "secret");
  TempDir::Write(pkg / "real.txt", "r");
  std::filesystem::create_symlink(outside / "secret.k", pkg / "table.k");
  std::filesystem::create_directory_symlink(outside, pkg / "Config");
  std::filesystem::create_symlink(pkg / "real.txt", pkg / "alias.txt");
  std::filesystem::create_symlink(pkg / "real.txt", data / "from_data.txt");
  std::filesystem::create_directory_symlink(pkg, tree.root() / "pkg_link");

  ResourceRoots roots;
  roots.Add(tree.root() / "pkg_link", RootKind::Package);  // a root reached through a link is fine
  roots.Add(data, RootKind::Persistent);
  for (const char* refused : {"table.k", "Config/secret.k"}) {
    SCOPED_TRACE(refused);
    EXPECT_THAT([&] { roots.Find(refused); },
                ::testing::ThrowsMessage<AssetError>(::testing::AllOf(
                    ::testing::HasSubstr("is a link that leads outside the resource roots; refused"),
                    ::testing::HasSubstr(std::string("resource path '") + refused + "'"))));
  }
  EXPECT_EQ(roots.Find("alias.txt"), tree.root() / "pkg_link" / "alias.txt");
  EXPECT_EQ(roots.Find("from_data.txt"), data / "from_data.txt") << "a link from one root into another";
}

}  // namespace
}  // namespace eng::test
