// The SDL display on an offscreen surface: geometry and the engine's screen, and platform
// events (made up here) turned into the pointer, the application pause and quit.
#include "engine/drivers/sdl2/sdl_display.h"

#include <stdexcept>

#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/engine/drivers/sdl2/offscreen.h"
#include "tests/support/engine_fixture.h"

namespace {

using eng::test::OffscreenOptions;

// A wide 1000 x 800 surface: the game is the 451 x 800 column at x 274, bars on both sides.
class DisplayEvents : public ::testing::Test {
 protected:
  // The event builders stamp their events with windowId(), so the window has to be open first.
  // PollEvents then passes the viewport size to the engine's screen, which some tests read without
  // sending an event.
  void SetUp() override {
    display_.Open(OffscreenOptions(1000, 800));
    display_.PollEvents(fixture_.engine());
  }

  // One event, then one frame: the checks after a Send read the input as that frame shows it, so a
  // press or release edge must be checked before the next Send. Tests that need several events in
  // one frame call HandleEvent directly.
  void Send(const SDL_Event& event) {
    display_.HandleEvent(event, fixture_.engine());
    fixture_.engine().input().BeginFrame();  // as the next frame would
  }
  SDL_Event Mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.windowID = display_.windowId();
      e.motion.x = x;
      e.motion.y = y;
    } else {
      e.button.windowID = display_.windowId();
      e.button.button = button;
      e.button.x = x;
      e.button.y = y;
    }
    return e;
  }
  // SDL gives touch positions as fractions of the window, not pixels: (0.5, 0.25) on this 1000 x
  // 800 surface is the point (500, 200). The id tells fingers apart, so it has to stay the same
  // from down to up.
  SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.windowID = display_.windowId();
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
  }
  SDL_Event Window(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = display_.windowId();
    e.window.event = what;
    return e;
  }
  eng::Input& input() { return fixture_.engine().input(); }
  bool Down() { return input().GetMouseButton(0); }
  glm::vec2 Position() { return input().mousePosition(); }

  // Members are destroyed in reverse order, so with the fixture declared first the engine outlives
  // the display.
  eng::test::EngineFixture fixture_;
  eng::SdlDisplay display_;
};

TEST(SdlDisplay, OffscreenSurfaceHasTheDesignSizeAndSetsTheScreen) {
  // Starting from a 1 x 1 screen makes the later 640 x 1136 proof that the display set it.
  eng::test::EngineFixture fixture(eng::EngineOptions{.screen_width = 1, .screen_height = 1});
  eng::SdlDisplay display;
  display.Open(OffscreenOptions(640, 1136));
  ASSERT_TRUE(display.IsOpen());
  EXPECT_EQ(display.VideoDriver(), "offscreen");
  EXPECT_EQ(display.DrawableSize(), glm::ivec2(640, 1136));
  EXPECT_EQ(display.WindowSize(), glm::ivec2(640, 1136));
  EXPECT_FLOAT_EQ(display.DpiScale(), 1.0F);
  EXPECT_EQ(display.GameViewport(), (eng::ViewportRect{0, 0, 640, 1136}));

  display.PollEvents(fixture.engine());
  EXPECT_EQ(fixture.engine().screen().width, 640);
  EXPECT_EQ(fixture.engine().screen().height, 1136);
  display.Close();
  EXPECT_FALSE(display.IsOpen());
  EXPECT_EQ(display.DrawableSize(), glm::ivec2(0, 0));
}

TEST(SdlDisplay, BadSizesAreRefusedWithTheSize) {
  eng::SdlDisplay display;
  // One size has a zero, one a negative and one an oversized side. The same display is used for
  // all three, so a refused Open must leave it closed and ready for the next attempt.
  for (const glm::ivec2 size : {glm::ivec2(0, 800), glm::ivec2(450, -1), glm::ivec2(100000, 10)}) {
    EXPECT_THAT([&] { display.Open(OffscreenOptions(size.x, size.y)); },
                ::testing::ThrowsMessage<std::invalid_argument>(
                    ::testing::HasSubstr(std::to_string(size.x) + " x " + std::to_string(size.y))));
    EXPECT_FALSE(display.IsOpen());
  }
}

TEST_F(DisplayEvents, ScreenIsTheViewportNotTheWindow) {
  // The 640 x 1136 design scaled to a height of 800 is 640 * 800 / 1136 = 450.7 wide, rounded to
  // 451. The 549 pixels left over are shared between the bars, 274 on the left and 275 on the
  // right.
  EXPECT_EQ(display_.GameViewport(), (eng::ViewportRect{274, 0, 451, 800}));
  EXPECT_EQ(fixture_.engine().screen().width, 451);
  EXPECT_EQ(fixture_.engine().screen().height, 800);
}

TEST_F(DisplayEvents, MouseLeftButtonPressesMovesAndReleasesInGamePixels) {
  // Window x loses the left bar, 499.5 - 274 = 225.5, and y is turned over because game pixels
  // count from the bottom, 800 - 199.5 = 600.5.
  Send(Mouse(SDL_MOUSEBUTTONDOWN, 499, 199));  // pixel centre (499.5, 199.5)
  EXPECT_TRUE(Down());
  EXPECT_TRUE(input().GetMouseButtonDown(0));
  EXPECT_FLOAT_EQ(Position().x, 225.5F);
  EXPECT_FLOAT_EQ(Position().y, 600.5F);

  Send(Mouse(SDL_MOUSEMOTION, 299, 799));
  EXPECT_TRUE(Down());
  EXPECT_FLOAT_EQ(Position().x, 25.5F);
  EXPECT_FLOAT_EQ(Position().y, 0.5F);

  Send(Mouse(SDL_MOUSEBUTTONUP, 299, 799));
  EXPECT_FALSE(Down());
  EXPECT_TRUE(input().GetMouseButtonUp(0));
}

TEST_F(DisplayEvents, PressInABarIsIgnoredAndOtherButtonsDoNothing) {
  Send(Mouse(SDL_MOUSEBUTTONDOWN, 100, 400));  // left bar
  EXPECT_FALSE(Down());
  // With no accepted press before it, the release must not be reported either, or the game would
  // see an up without a down.
  Send(Mouse(SDL_MOUSEBUTTONUP, 100, 400));
  EXPECT_FALSE(input().GetMouseButtonUp(0));

  Send(Mouse(SDL_MOUSEBUTTONDOWN, 500, 400, SDL_BUTTON_RIGHT));
  EXPECT_FALSE(Down());

  // Hovering over a bar leaves the last game position alone.
  Send(Mouse(SDL_MOUSEMOTION, 499, 399));
  const glm::vec2 hover = Position();
  // x 900 is past the viewport's right edge at 274 + 451 = 725. With no button held the position
  // stays put, whereas a drag is clamped.
  Send(Mouse(SDL_MOUSEMOTION, 900, 10));
  EXPECT_EQ(Position(), hover);
}

TEST_F(DisplayEvents, DragIntoABarClampsToTheEdgeAndStillReleases) {
  Send(Mouse(SDL_MOUSEBUTTONDOWN, 499, 399));
  // 950.5 - 274 = 676.5 is beyond the width, so x stops at 451.0, the edge itself rather than the
  // last pixel centre 450.5.
  Send(Mouse(SDL_MOUSEMOTION, 950, 399));  // right bar
  EXPECT_TRUE(Down());
  EXPECT_FLOAT_EQ(Position().x, 451.0F);
  // The release lands in the bar too and must still count, since the press began in the game. Each
  // axis is clamped on its own: x stays at 451 while y follows to 800 - 5.5 = 794.5.
  Send(Mouse(SDL_MOUSEBUTTONUP, 990, 5));
  EXPECT_FALSE(Down());
  EXPECT_FLOAT_EQ(Position().x, 451.0F);
  EXPECT_FLOAT_EQ(Position().y, 794.5F);
}

TEST_F(DisplayEvents, FirstFingerIsThePointerAndOthersAreIgnored) {
  // Unlike the mouse there is no half pixel to add: 500 - 274 = 226 and 800 - 200 = 600.
  Send(Finger(SDL_FINGERDOWN, 7, 0.5F, 0.25F));  // window (500, 200)
  EXPECT_TRUE(Down());
  EXPECT_FLOAT_EQ(Position().x, 226.0F);
  EXPECT_FLOAT_EQ(Position().y, 600.0F);

  Send(Finger(SDL_FINGERDOWN, 8, 0.5F, 0.75F));
  Send(Finger(SDL_FINGERMOTION, 8, 0.5F, 0.9F));
  Send(Finger(SDL_FINGERUP, 8, 0.5F, 0.9F));
  EXPECT_TRUE(Down()) << "a second finger neither moves nor lifts the first";
  EXPECT_FLOAT_EQ(Position().y, 600.0F);

  Send(Mouse(SDL_MOUSEBUTTONUP, 500, 200));
  EXPECT_TRUE(Down()) << "the mouse cannot release a finger's press";

  Send(Finger(SDL_FINGERMOTION, 7, 0.5F, 0.5F));
  EXPECT_FLOAT_EQ(Position().y, 400.0F);
  Send(Finger(SDL_FINGERUP, 7, 0.5F, 0.5F));
  EXPECT_FALSE(Down());
}

TEST_F(DisplayEvents, FocusAndMinimisingPauseTheApplicationAndReleaseThePointer) {
  eng::Engine& engine = fixture_.engine();
  Send(Mouse(SDL_MOUSEBUTTONDOWN, 499, 399));
  ASSERT_TRUE(Down());

  Send(Window(SDL_WINDOWEVENT_FOCUS_LOST));
  EXPECT_TRUE(engine.IsApplicationPaused());
  EXPECT_FALSE(Down()) << "a press does not outlive the focus";
  Send(Window(SDL_WINDOWEVENT_FOCUS_GAINED));
  EXPECT_FALSE(engine.IsApplicationPaused());

  // Focus was regained above, so being minimised is now the one reason for the pause. The two
  // reasons are kept apart: gaining focus does not lift a pause caused by minimising, RESTORED
  // does.
  Send(Window(SDL_WINDOWEVENT_MINIMIZED));
  EXPECT_TRUE(engine.IsApplicationPaused());
  Send(Window(SDL_WINDOWEVENT_FOCUS_GAINED));
  EXPECT_TRUE(engine.IsApplicationPaused()) << "still minimised";
  Send(Window(SDL_WINDOWEVENT_RESTORED));
  EXPECT_FALSE(engine.IsApplicationPaused());
}

TEST_F(DisplayEvents, CloseAndQuitEventsAskTheEngineToQuit) {
  SDL_Event other_window = Window(SDL_WINDOWEVENT_CLOSE);
  other_window.window.windowID = display_.windowId() + 100;
  Send(other_window);
  EXPECT_FALSE(fixture_.engine().QuitRequested());

  Send(Window(SDL_WINDOWEVENT_CLOSE));
  EXPECT_TRUE(fixture_.engine().QuitRequested());
}

TEST_F(DisplayEvents, QueuedEventsArriveThroughPollEvents) {
  // SDL_PushEvent copies the event into SDL's queue and returns 1 when it was added. SDL_QUIT
  // carries no window id, so there is none to match.
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&quit), 1) << SDL_GetError();
  display_.PollEvents(fixture_.engine());
  EXPECT_TRUE(fixture_.engine().QuitRequested());
}

}  // namespace

namespace {

// F11 and Alt+Enter switch full screen on and off again; other keys, repeats and plain Enter
// leave the window as it is.
TEST_F(DisplayEvents, FullScreenKeysToggleTheWindow) {
  const auto key = [this](SDL_Keycode sym, Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = display_.windowId();
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat;
    return e;
  };
  const auto full = [this] {
    // SDL_WINDOW_FULLSCREEN_DESKTOP contains the SDL_WINDOW_FULLSCREEN bit, so a non-zero result
    // accepts either kind of full screen.
    return (SDL_GetWindowFlags(display_.window()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  };
  Send(key(SDLK_RETURN));
  Send(key(SDLK_F10));
  Send(key(SDLK_F11, KMOD_NONE, 1));
  EXPECT_FALSE(full());
  Send(key(SDLK_F11));
  if (!full()) { GTEST_SKIP() << "this video driver has no full screen"; }
  Send(key(SDLK_RETURN, KMOD_LALT));
  EXPECT_FALSE(full());
}

}  // namespace

namespace {

// Wheel steps add up within a frame and show for that frame only; natural scrolling is turned
// back so up is always positive. Function keys and Escape show as one-frame presses, repeats
// do not.
TEST_F(DisplayEvents, WheelStepsAndKeysReachTheEngineForOneFrame) {
  const auto wheel = [this](int x, int y, Uint32 direction = SDL_MOUSEWHEEL_NORMAL) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = display_.windowId();
    e.wheel.x = x;
    e.wheel.y = y;
    e.wheel.direction = direction;
    return e;
  };
  // HandleEvent is called without Send so that all three steps fall into one frame: 1 + 2 - 1 = 2,
  // the flipped step counting as down.
  display_.HandleEvent(wheel(0, 1), fixture_.engine());
  display_.HandleEvent(wheel(0, 2), fixture_.engine());
  display_.HandleEvent(wheel(0, 1, SDL_MOUSEWHEEL_FLIPPED), fixture_.engine());
  input().BeginFrame();
  EXPECT_EQ(input().mouseScrollDelta(), glm::vec2(0.0F, 2.0F));
  Send(wheel(-1, 0));
  EXPECT_EQ(input().mouseScrollDelta(), glm::vec2(-1.0F, 0.0F));
  input().BeginFrame();
  EXPECT_EQ(input().mouseScrollDelta(), glm::vec2(0.0F, 0.0F));

  const auto key = [this](SDL_Keycode sym, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = display_.windowId();
    e.key.keysym.sym = sym;
    e.key.repeat = repeat;
    return e;
  };
  Send(key(SDLK_F2));
  EXPECT_TRUE(input().GetKeyDown(eng::Key::F2));
  EXPECT_FALSE(input().GetKeyDown(eng::Key::F3));
  input().BeginFrame();
  EXPECT_FALSE(input().GetKeyDown(eng::Key::F2));
  Send(key(SDLK_F2, 1));
  EXPECT_FALSE(input().GetKeyDown(eng::Key::F2));
  Send(key(SDLK_ESCAPE));
  EXPECT_TRUE(input().GetKeyDown(eng::Key::Escape));
  Send(key(SDLK_F12));
  EXPECT_TRUE(input().GetKeyDown(eng::Key::F12));
}

}  // namespace
