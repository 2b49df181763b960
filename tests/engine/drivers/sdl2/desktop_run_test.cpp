// The parapet executable on the desktop end to end: the screenshot run (a few frames
// offscreen, then a PNG of the game's screen at the design size, or an error naming the path),
// and the windowless fallback when no display answers.
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include <stb_image.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

struct RunResult {
  int status = -1;
  std::string output;
};

// env_prefix sets the child's display variables; no driver choice is inherited either way.
RunResult RunParapet(const std::string& args, const std::string& env_prefix = "-u DISPLAY") {
  RunResult result;
  const std::string command = "env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + env_prefix + " " +
                              std::string(PARAPET_BINARY) + " " + args + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) { return result; }
  std::array<char, 4096> buffer{};
  while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) { result.output.append(buffer.data(), n); }
  result.status = pclose(pipe);
  return result;
}

class DesktopRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("parapet-shot-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Args(const std::filesystem::path& shot) const {
    return "--screenshot " + shot.string() + " --frames 3 " + DataDir();
  }
  std::string DataDir() const { return "--data-dir " + (dir_ / "data").string(); }
  std::filesystem::path dir_;
};

TEST_F(DesktopRun, ScreenshotIsTheDesignSizedFrameWithoutAnyDisplay) {
  const auto shot = dir_ / "out.png";
  const RunResult run = RunParapet(Args(shot));
  ASSERT_EQ(run.status, 0) << run.output;
  ASSERT_TRUE(std::filesystem::exists(shot)) << run.output;

  int w = 0;
  int h = 0;
  int channels = 0;
  stbi_uc* pixels = stbi_load(shot.c_str(), &w, &h, &channels, 4);
  ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
  const int centre = ((h / 2) * w + w / 2) * 4;
  const int alpha = pixels[centre + 3];
  stbi_image_free(pixels);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 1136);
  EXPECT_EQ(alpha, 255) << "a drawn, opaque frame";
}

TEST_F(DesktopRun, ScreenshotToAnUnwritablePathFailsNamingIt) {
  const auto shot = dir_ / "missing-folder" / "out.png";
  const RunResult run = RunParapet(Args(shot));
  EXPECT_NE(run.status, 0) << run.output;
  EXPECT_NE(run.output.find(shot.string()), std::string::npos) << run.output;
}

// SDL would quietly fall back to an invisible surface when the named display does not answer;
// the run must say so and go on windowless instead.
TEST_F(DesktopRun, WithoutAReachableDisplayTheGameRunsWindowlessAndSaysWhy) {
  struct Case {
    const char* env;
    const char* message;
  };
  const Case cases[] = {
      {"-u DISPLAY", "no display found: running without a window"},
      {"DISPLAY=:4242", "cannot reach a display (DISPLAY=:4242"},
  };
  for (const Case& c : cases) {
    const RunResult run = RunParapet("--frames 2 " + DataDir(), c.env);
    EXPECT_EQ(run.status, 0) << c.env << "\n" << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.env << "\n" << run.output;
  }
}

}  // namespace
