// Shader compile and link with the driver's message in the error.
#include "engine/drivers/gl3/gl_program.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include <epoxy/gl.h>

namespace eng {

namespace {

// Compiles and links GLSL programs and uploads RGBA images to the bound texture. The GlProgram
// constructor compiles both stages, links them and throws with the driver's log if a step fails,
// having deleted the GL objects it made. Uniform then caches each location by name for the life of
// the program. The two upload functions share Flipped, which turns top-first rows into GL's
// bottom-first order, and both write to whatever 2D texture is bound at the time.
std::string InfoLog(GLuint object, bool program) {
  GLint length = 0;
  if (program) {
    glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
  } else {
    glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  }
  // At least one zeroed byte, so a driver that reports no log yields an empty string rather than a
  // read of an empty buffer.
  std::vector<char> text(static_cast<size_t>(std::max(length, 1)));
  if (program) {
    glGetProgramInfoLog(object, length, nullptr, text.data());
  } else {
    glGetShaderInfoLog(object, length, nullptr, text.data());
  }
  return {text.data()};
}

GLuint Compile(GLenum stage, const char* source, const std::string& name) {
  const GLuint shader = glCreateShader(stage);
  // A null length array tells GL that the source ends at its terminating zero.
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == 0) {
    // The log is fetched before the shader is deleted, as it goes with it. On success the caller
    // owns the returned shader.
    const std::string log = InfoLog(shader, false);
    glDeleteShader(shader);
    throw std::runtime_error("GL program " + name + ": the " +
                             (stage == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                             " stage does not compile: " + log);
  }
  return shader;
}

}  // namespace

GlProgram::GlProgram(const char* vertex, const char* fragment, std::string name) : name_(std::move(name)) {
  const GLuint vs = Compile(GL_VERTEX_SHADER, vertex, name_);
  GLuint fs = 0;
  try {
    fs = Compile(GL_FRAGMENT_SHADER, fragment, name_);
  } catch (...) {
    // The destructor does not run for a constructor that throws, so the vertex shader must be
    // freed here.
    glDeleteShader(vs);
    throw;
  }
  id_ = glCreateProgram();
  glAttachShader(id_, vs);
  glAttachShader(id_, fs);
  glLinkProgram(id_);
  // Shaders attached to a program are only marked for deletion, and GL frees them along with the
  // program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(id_, GL_LINK_STATUS, &ok);
  if (ok == 0) {
    const std::string log = InfoLog(id_, true);
    glDeleteProgram(id_);
    id_ = 0;
    throw std::runtime_error("GL program " + name_ + " does not link: " + log);
  }
}

GlProgram::~GlProgram() {
  if (id_ != 0) { glDeleteProgram(id_); }
}

void GlProgram::Use() const { glUseProgram(id_); }

int GlProgram::Uniform(const char* name) {
  auto it = uniforms_.find(name);
  // A missing uniform is cached as -1 as well, so it is asked for once. glUniform calls ignore
  // location -1, so callers need no check.
  if (it == uniforms_.end()) { it = uniforms_.emplace(name, glGetUniformLocation(id_, name)).first; }
  return it->second;
}

namespace {

// The rows of an image (top row first) reversed: GL's order, bottom row first.
std::vector<uint8_t> Flipped(int width, int height, std::span<const uint8_t> rgba) {
  const size_t row = static_cast<size_t>(width) * 4U;
  std::vector<uint8_t> flipped(rgba.size());
  for (size_t y = 0; y < static_cast<size_t>(height); ++y) {
    // With height 3, row 0 goes to row 2, row 1 stays and row 2 goes to row 0. The data must hold
    // width * height * 4 bytes.
    std::copy_n(rgba.begin() + static_cast<std::ptrdiff_t>(y * row), row,
                flipped.begin() + static_cast<std::ptrdiff_t>((static_cast<size_t>(height) - 1 - y) * row));
  }
  return flipped;
}

}  // namespace

void GlUploadRgba(int width, int height, std::span<const uint8_t> rgba) {
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (rgba.empty()) {
    // A null pointer makes GL allocate the storage and leave its contents undefined.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    return;
  }
  const std::vector<uint8_t> flipped = Flipped(width, height, rgba);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
}

void GlUploadRgbaMipChain(int width, int height, std::span<const uint8_t> rgba) {
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  std::vector<uint8_t> above = Flipped(width, height, rgba);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, above.data());
  std::vector<uint8_t> below;
  // Sides halve, rounding down, and stop at 1: 5 x 3 is followed by 2 x 1 and then 1 x 1. GL needs
  // every level down to 1 x 1 before a mipmapped filter can use the texture.
  for (int level = 1; width > 1 || height > 1; ++level) {
    const int w = std::max(width / 2, 1);
    const int h = std::max(height / 2, 1);
    below.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4U, 0);
    // Clamped at the edge for a side of 1; an odd side's last texels in GL's order are left out.
    const auto texel = [&](int x, int y, size_t c) {
      // For a 4 x 1 level the second row is clamped back to row 0, so that row counts twice and
      // the average stays right.
      return static_cast<unsigned>(
          above[(static_cast<size_t>(std::min(y, height - 1)) * static_cast<size_t>(width) +
                 static_cast<size_t>(std::min(x, width - 1))) *
                    4U +
                c]);
    };
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        for (size_t c = 0; c < 4; ++c) {
          const unsigned sum = texel(2 * x, 2 * y, c) + texel(2 * x + 1, 2 * y, c) +
                               texel(2 * x, 2 * y + 1, c) + texel(2 * x + 1, 2 * y + 1, c);
          // Adding 2 rounds to nearest: 1 + 2 + 2 + 2 = 7 gives 9 / 4 = 2, where plain division
          // would give 1.
          below[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4U + c] =
              static_cast<uint8_t>((sum + 2U) / 4U);
        }
      }
    }
    glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, below.data());
    // The level just made becomes the source of the next. The sizes must change with it, because
    // texel reads them when indexing.
    above.swap(below);
    width = w;
    height = h;
  }
}

}  // namespace eng
