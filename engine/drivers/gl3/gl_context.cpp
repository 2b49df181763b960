// GL context creation and checks, the clear frame (a scissored clear marks the viewport, so
// bars need no geometry), read-back with the rows turned top-first, and PNG writing.
#include "engine/drivers/gl3/gl_context.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <SDL.h>
#include <epoxy/gl.h>
#include <stb_image_write.h>

#include "engine/drivers/sdl2/loaded_libraries.h"

namespace eng {

// Creates the window's GL context, clears and reads back its frames, and writes pixels out as PNG
// files. The constructor leaves the new context current, and the other GL calls act on whichever
// context is current, so MakeCurrent has to come first when several are in use. A frame that is
// never swapped ends with ThrottleFrame, which keeps one fence between calls. ReadPixels returns
// tightly packed RGBA rows, top row first, which is the layout WritePng expects. Failures surface
// as exceptions, except that SetSwapInterval returns false and the two string getters return an
// empty string.
GlContext::GlContext(SDL_Window* window) : window_(window) {
  if (window_ == nullptr) { throw std::invalid_argument("GL context: no window"); }
  context_ = SDL_GL_CreateContext(window_);
  if (context_ == nullptr) {
    throw std::runtime_error(std::string("GL context: the driver gives no OpenGL 3.3 core context: ") +
                             SDL_GetError());
  }
  // epoxy_gl_version gives major * 10 + minor, so 3.3 is 33 and a 3.2 context (32) is turned down.
  if (!epoxy_is_desktop_gl() || epoxy_gl_version() < 33) {
    // Read before the context is deleted, since glGetString needs a current context. The
    // constructor is about to throw and the destructor will not run, so the context is released
    // here by hand.
    const std::string version = Version();
    SDL_GL_DeleteContext(context_);
    context_ = nullptr;
    throw std::runtime_error("GL context: OpenGL 3.3 core is needed, the driver gives \"" + version + "\"");
  }
  KeepLoadedLibrariesMapped();  // whatever the driver loaded for the context
}

GlContext::~GlContext() {
  // The fence belongs to the context, so it goes first, while the context still exists.
  if (last_frame_fence_ != nullptr) { glDeleteSync(static_cast<GLsync>(last_frame_fence_)); }
  if (context_ != nullptr) { SDL_GL_DeleteContext(context_); }
}

// Call n waits for the fence set by call n - 1 and then sets its own, so at most one finished
// frame is queued behind the one being built. The first call finds no fence and does not wait.
void GlContext::ThrottleFrame() {
  if (last_frame_fence_ != nullptr) {
    auto fence = static_cast<GLsync>(last_frame_fence_);
    // One second per try: a software rasteriser can take long on a big frame, never for ever.
    constexpr GLuint64 kWaitNs = 1'000'000'000;
    // The flush bit sends the fence to the driver; without it the wait could be for a command that
    // was never submitted. Only a timeout repeats the loop, so a failed wait ends it too.
    while (glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, kWaitNs) == GL_TIMEOUT_EXPIRED) {}
    glDeleteSync(fence);
  }
  last_frame_fence_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

void GlContext::MakeCurrent() {
  if (SDL_GL_MakeCurrent(window_, context_) != 0) {
    throw std::runtime_error(std::string("GL context: cannot make it current: ") + SDL_GetError());
  }
}

bool GlContext::SetSwapInterval(int interval) { return SDL_GL_SetSwapInterval(interval) == 0; }

std::string GlContext::Version() const {
  const auto* text = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  return text != nullptr ? text : "";
}

std::string GlContext::Renderer() const {
  const auto* text = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  return text != nullptr ? text : "";
}

int GlContext::VersionNumber() const { return epoxy_gl_version(); }

void GlContext::ClearFrame(glm::ivec2 drawable, const ViewportRect& viewport, glm::vec4 colour,
                           glm::vec4 bars) {
  // glClear obeys the scissor but not the viewport, so a scissor left on would keep the bars
  // colour from reaching the whole drawable.
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, drawable.x, drawable.y);
  glClearColor(bars.r, bars.g, bars.b, bars.a);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  if (viewport.IsEmpty()) { return; }
  glEnable(GL_SCISSOR_TEST);
  glScissor(viewport.x, viewport.y, viewport.width, viewport.height);
  glClearColor(colour.r, colour.g, colour.b, colour.a);
  // Depth and stencil were already cleared over the whole drawable, so only the colour changes
  // here.
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  // Later drawing lands in the game's rectangle.
  glViewport(viewport.x, viewport.y, viewport.width, viewport.height);
}

std::vector<uint8_t> GlContext::ReadPixels(const ViewportRect& rect) const {
  if (rect.IsEmpty() || rect.x < 0 || rect.y < 0) {
    throw std::invalid_argument("GL read-back: rectangle " + std::to_string(rect.width) + " x " +
                                std::to_string(rect.height) + " at (" + std::to_string(rect.x) + ", " +
                                std::to_string(rect.y) + ") is empty or negative");
  }
  const size_t row = static_cast<size_t>(rect.width) * 4;
  std::vector<uint8_t> pixels(row * static_cast<size_t>(rect.height));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  // Alignment 1 means no padding after a row. With 8, a row of 3 pixels (12 bytes) would take 16
  // and the read would run past the vector.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(rect.x, rect.y, rect.width, rect.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
    throw std::runtime_error("GL read-back failed with GL error " + std::to_string(error));
  }
  // GL hands the bottom row first; images and the PNG writer want the top row first.
  for (size_t top = 0, bottom = static_cast<size_t>(rect.height) - 1; top < bottom; ++top, --bottom) {
    // With 5 rows, 0 and 4 swap, then 1 and 3, and row 2 stays. A single row needs no swap.
    std::swap_ranges(pixels.begin() + static_cast<std::ptrdiff_t>(top * row),
                     pixels.begin() + static_cast<std::ptrdiff_t>((top + 1) * row),
                     pixels.begin() + static_cast<std::ptrdiff_t>(bottom * row));
  }
  return pixels;
}

void WritePng(const std::filesystem::path& path, int width, int height, std::span<const uint8_t> rgba) {
  if (width <= 0 || height <= 0) {
    throw std::invalid_argument("PNG " + path.string() + ": size " + std::to_string(width) + " x " +
                                std::to_string(height) + " is empty");
  }
  const size_t expected = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
  if (rgba.size() != expected) {
    throw std::invalid_argument("PNG " + path.string() + ": " + std::to_string(rgba.size()) +
                                " bytes given, a " + std::to_string(width) + " x " + std::to_string(height) +
                                " RGBA image needs " + std::to_string(expected));
  }
  // Cleared first so that an error number left by some earlier call is not reported as the reason
  // for this failure.
  errno = 0;
  if (stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4) == 0) {
    const std::string reason = errno != 0 ? std::strerror(errno) : "write failed";
    throw std::runtime_error("cannot write PNG " + path.string() + ": " + reason);
  }
}

}  // namespace eng
