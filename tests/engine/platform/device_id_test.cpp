// The device id: made once, kept in the folder, the same on every later read; a damaged file
// is replaced and the reason names the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "engine/platform/device_id.h"

namespace eng {
namespace {

// Exercises creation, storage and repair of the id in a scratch folder with a random name. SetUp
// removes that folder without creating it again, so a first GetIn has to cope with a folder that
// doesn't exist. TearDown uses the error_code overload, so a failed removal doesn't throw.
class DeviceIdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    dir_ = std::filesystem::temp_directory_path() / ("parapet_device_id_" + std::to_string(rd()));
    std::filesystem::remove_all(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::filesystem::path dir_;
};

TEST_F(DeviceIdTest, MadeOnceAndKept) {
  std::string problem;
  const std::string id = DeviceId::GetIn(dir_, &problem);
  EXPECT_TRUE(problem.empty()) << problem;
  EXPECT_TRUE(DeviceId::IsId(id));
  EXPECT_EQ(DeviceId::GetIn(dir_), id);
  std::ifstream in(dir_ / DeviceId::kFileName);
  std::string kept;
  std::getline(in, kept);
  EXPECT_EQ(kept, id);
  EXPECT_NE(DeviceId::MakeNew(), DeviceId::MakeNew());
}

TEST_F(DeviceIdTest, ADamagedFileIsReplacedWithANewId) {
  std::filesystem::create_directories(dir_);
  // Form matters as well as content: 32 hex digits in upper case and 16 in lower case are both
  // refused. Each round overwrites the good id left by the round before.
  for (const char* text : {"", "not-an-id", "0123456789ABCDEF0123456789ABCDEF", "0123456789abcdef"}) {
    SCOPED_TRACE(text);
    { std::ofstream(dir_ / DeviceId::kFileName) << text; }
    std::string problem;
    const std::string id = DeviceId::GetIn(dir_, &problem);
    EXPECT_TRUE(DeviceId::IsId(id));
    EXPECT_NE(problem.find((dir_ / DeviceId::kFileName).string()), std::string::npos) << problem;
    // A second read must return the replacement, which shows that the new id was written back and
    // not just handed out.
    EXPECT_EQ(DeviceId::GetIn(dir_), id);
  }
}

}  // namespace
}  // namespace eng
