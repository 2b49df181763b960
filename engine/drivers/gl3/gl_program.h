// A linked GLSL program with its uniform locations looked up once by name. Made and used
// with the renderer's context current; throws std::runtime_error with the driver's log
// when a stage does not compile or the program does not link.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>

namespace eng {

class GlProgram {
 public:
  GlProgram(const char* vertex, const char* fragment, std::string name);
  GlProgram(const GlProgram&) = delete;
  GlProgram& operator=(const GlProgram&) = delete;
  ~GlProgram();

  void Use() const;
  int Uniform(const char* name);  // -1 when the program has no such uniform
  unsigned id() const { return id_; }

 private:
  unsigned id_ = 0;
  std::string name_;
  std::unordered_map<std::string, int> uniforms_;
};

// Uploads RGBA8 pixels (top row first, or empty for uninitialised storage) to the bound 2D
// texture with the rows reversed, so every texture of the device has its bottom row at v = 0.
void GlUploadRgba(int width, int height, std::span<const uint8_t> rgba);

// Uploads an image (top row first, rows reversed as above) with its whole mip chain to the bound
// 2D texture, each level the rounded 2 x 2 box average of the one above, down to 1 x 1. Built on
// the CPU: a driver's own mipmap generation renders into the texture, after which a software
// rasteriser may take the texture for a render target of its queued work and wait for that
// work every time a draw binds it.
void GlUploadRgbaMipChain(int width, int height, std::span<const uint8_t> rgba);

}  // namespace eng
