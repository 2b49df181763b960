// Cameras: hand-computed screen points for perspective and orthographic projections, round
// trips through every conversion, the projection matrix against the conversions, moved and
// resized viewports, render-texture targets, rays, refused settings, and finding cameras.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "tests/support/engine_fixture.h"

namespace eng::test {
namespace {

// Checks camera conversions between world, viewport and screen space, and how cameras are found
// and ordered. Expected points are worked out for the fixture's 640 by 1136 screen, whose width
// over height is this constant. Screen points have their origin at the bottom left and carry the
// distance ahead of the camera in z. Tests make cameras through MakeCamera, and those that don't
// set a field of view, size or clip plane rely on the component's defaults.
constexpr float kAspect = 640.0F / 1136.0F;

void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, float tol, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, tol) << what;
  EXPECT_NEAR(actual.y, expected.y, tol) << what;
  EXPECT_NEAR(actual.z, expected.z, tol) << what;
}

class CameraTest : public ::testing::Test, public EngineFixture {
 protected:
  // Angles are in degrees. With the defaults the camera sits at the origin looking along +z, so a
  // point's world z is also its depth.
  Camera* MakeCamera(const std::string& name = "cam", const glm::vec3& pos = {},
                     const glm::vec3& euler = {}) {
    GameObject* go = world().Create(name);
    go->transform().SetPosition(pos);
    go->transform().SetEulerAngles(euler);
    return go->AddComponent<Camera>();
  }
  // With 90 degrees from bottom to top, half the view's height equals the depth, which keeps the
  // expected points simple.
  Camera* Perspective90() {
    Camera* cam = MakeCamera();
    cam->SetFieldOfView(90.0F);
    return cam;
  }
};

TEST_F(CameraTest, PerspectiveNinetyDegreesMapsHandComputedPoints) {
  Camera* cam = Perspective90();
  // tan(45°) = 1: at depth 10 the view spans y in [-10, 10] and x in [-10 a, 10 a].
  struct Case {
    glm::vec3 world;
    glm::vec3 screen;
  };
  // Worked through for {0, 5, 10}: 5 / 10 is half of the upper half, so y = 568 + 0.5 * 568 = 852.
  // {0, 10, 20} has the same ratio and lands on the same pixel, with just z telling them apart.
  const std::vector<Case> cases = {
      {{0, 0, 10}, {320, 568, 10}},             // straight ahead: the screen centre
      {{10 * kAspect, 0, 10}, {640, 568, 10}},  // right edge
      {{0, 10, 10}, {320, 1136, 10}},           // top edge
      {{-10 * kAspect, -10, 10}, {0, 0, 10}},   // bottom-left corner, the pixel origin
      {{0, 5, 10}, {320, 852, 10}},             // halfway up
      {{0, 10, 20}, {320, 852, 20}},            // twice as far: half as high on screen
  };
  // Each pair is checked in both directions. The way back works because the screen point's z keeps
  // the depth that a flat pixel position would lose.
  for (const Case& c : cases) {
    ExpectNear(cam->WorldToScreenPoint(c.world), c.screen, 1e-3F, "world " + std::to_string(c.world.y));
    ExpectNear(cam->ScreenToWorldPoint(c.screen), c.world, 1e-4F, "screen " + std::to_string(c.screen.y));
  }
  // Behind the camera z turns negative, so callers can tell.
  EXPECT_LT(cam->WorldToScreenPoint({0, 0, -5}).z, 0.0F);
}

TEST_F(CameraTest, OrthographicMapsBySizeWhateverTheDepth) {
  Camera* cam = MakeCamera();
  cam->SetOrthographic(true);
  // The size is half the view's height, so y runs from -5 to 5 and x from -5 * kAspect to 5 *
  // kAspect. Depths 7 and 70 below therefore give the same pixel.
  cam->SetOrthographicSize(5.0F);
  ExpectNear(cam->WorldToScreenPoint({0, 0, 3}), {320, 568, 3}, 1e-3F, "centre");
  ExpectNear(cam->WorldToScreenPoint({5 * kAspect, 5, 7}), {640, 1136, 7}, 1e-3F, "top right near");
  ExpectNear(cam->WorldToScreenPoint({5 * kAspect, 5, 70}), {640, 1136, 70}, 1e-3F, "top right far");
  ExpectNear(cam->ScreenToWorldPoint({0, 0, 2}), {-5 * kAspect, -5, 2}, 1e-4F, "bottom left");
}

TEST_F(CameraTest, PosedCamerasLookAlongTheirForward) {
  struct Pose {
    glm::vec3 pos;
    glm::vec3 euler;
  };
  for (const Pose& pose : std::vector<Pose>{
           {{0, 0, -10}, {0, 90, 0}}, {{3, 4, 5}, {30, -45, 0}}, {{-1000, 2, 0}, {10, 180, 5}}}) {
    Camera* cam = MakeCamera("posed", pose.pos, pose.euler);
    cam->SetFieldOfView(90.0F);
    const Transform& t = cam->transform();
    // The expected points come from the transform's own axes, so the same three pixels hold for
    // any pose. At depth 10 one world unit is 56.8 pixels, and near x = -1000 neighbouring floats
    // are about 6e-5 apart, so rounding alone can shift a point by more than a thousandth of a
    // pixel.
    const glm::vec3 ahead = pose.pos + t.forward() * 10.0F;
    ExpectNear(cam->WorldToScreenPoint(ahead), {320, 568, 10}, 2e-3F, "ahead");
    ExpectNear(cam->WorldToScreenPoint(ahead + t.right() * (10.0F * kAspect)), {640, 568, 10}, 2e-3F,
               "right");
    ExpectNear(cam->WorldToScreenPoint(ahead + t.up() * 10.0F), {320, 1136, 10}, 2e-3F, "up");
  }
}

TEST_F(CameraTest, ConversionsRoundTripForBothProjections) {
  for (const bool ortho : {false, true}) {
    Camera* cam = MakeCamera("rt", {1, 2, 3}, {20, 35, 10});
    cam->SetOrthographic(ortho);
    // This rectangle covers x from 64 to 576 and y from about -23 to 1000. Samples such as x = 17
    // or y = 1100 fall outside it, so the conversions must extend past the viewport's edges
    // instead of clamping.
    cam->SetRect({0.1F, -0.02F, 0.8F, 0.9F});
    for (const glm::vec3& s :
         {glm::vec3(0, 0, 1), glm::vec3(320, 568, 10), glm::vec3(17, 1100, 55), glm::vec3(639, 3, 0.5F)}) {
      const std::string what = (ortho ? "ortho " : "persp ") + std::to_string(s.x);
      ExpectNear(cam->WorldToScreenPoint(cam->ScreenToWorldPoint(s)), s, 2e-2F, what);
      ExpectNear(cam->ViewportToScreenPoint(cam->ScreenToViewportPoint(s)), s, 1e-3F, what);
      // The world point is derived from a screen point so that it lies ahead of the camera at a
      // known depth for either projection.
      const glm::vec3 w = cam->ScreenToWorldPoint(s);
      ExpectNear(cam->ViewportToWorldPoint(cam->WorldToViewportPoint(w)), w, 1e-3F, what);
    }
  }
}

TEST_F(CameraTest, ProjectionMatrixAgreesWithTheConversions) {
  for (const bool ortho : {false, true}) {
    Camera* cam = MakeCamera("m", {2, 1, -4}, {10, 25, 0});
    cam->SetOrthographic(ortho);
    cam->SetNearClipPlane(0.5F);
    cam->SetFarClipPlane(200.0F);
    // The view matrix applies first, then the projection, as glm multiplies column vectors from
    // the right.
    const glm::mat4 pv = cam->projectionMatrix() * cam->worldToCameraMatrix();
    for (const glm::vec3& s : {glm::vec3(100, 900, 5), glm::vec3(600, 40, 50)}) {
      const glm::vec3 w = cam->ScreenToWorldPoint(s);
      const glm::vec4 clip = pv * glm::vec4(w, 1.0F);
      // Dividing by w gives coordinates from -1 to 1, and (ndc + 1) times half the screen size
      // gives pixels: s.x = 100 needs ndc.x = -0.6875. The factors 320 and 568 hold because this
      // camera keeps the full-screen rectangle.
      const glm::vec3 ndc = glm::vec3(clip) / clip.w;
      EXPECT_NEAR((ndc.x + 1.0F) * 320.0F, s.x, 1e-2F);
      EXPECT_NEAR((ndc.y + 1.0F) * 568.0F, s.y, 1e-2F);
    }
    // Left-handed, depth -1..1: the near plane ahead maps to -1, the far plane to +1.
    const Transform& t = cam->transform();
    for (const auto& [dist, depth] : {std::pair{0.5F, -1.0F}, std::pair{200.0F, 1.0F}}) {
      const glm::vec4 clip = pv * glm::vec4(t.position() + t.forward() * dist, 1.0F);
      EXPECT_NEAR(clip.z / clip.w, depth, 1e-3F) << (ortho ? "ortho " : "persp ") << dist;
    }
    // Going to camera space and back must return the same point, so the two matrices have to be
    // inverses of each other.
    EXPECT_NEAR(glm::length(glm::vec3(cam->cameraToWorldMatrix() * cam->worldToCameraMatrix() *
                                      glm::vec4(3, 4, 5, 1)) -
                            glm::vec3(3, 4, 5)),
                0.0F, 1e-4F);
  }
}

TEST_F(CameraTest, MovedAndResizedViewportsShiftScreenPoints) {
  Camera* cam = Perspective90();
  // A shake moves the rectangle's origin by a fraction of the screen.
  cam->SetRect({0.02F, -0.005F, 1.0F, 1.0F});
  // The size stays 1 by 1, so the picture moves without scaling: 0.02 * 640 = 12.8 pixels right
  // and 0.005 * 1136 = 5.68 pixels down, which takes the centre to (332.8, 562.32).
  ExpectNear(cam->WorldToScreenPoint({0, 0, 10}), {320 + 0.02F * 640, 568 - 0.005F * 1136, 10}, 1e-3F,
             "shaken");
  ExpectNear(cam->ScreenToWorldPoint({320 + 0.02F * 640, 568 - 0.005F * 1136, 10}), {0, 0, 10}, 1e-4F,
             "shaken back");
  // The view's bottom-left corner follows the rectangle's origin even to a negative y; nothing is
  // clipped to the screen.
  ExpectNear(cam->WorldToScreenPoint({-10 * kAspect, -10, 10}), {0.02F * 640, -0.005F * 1136, 10}, 1e-3F,
             "corner");
  // The right half of the screen: centred there, with the narrower aspect.
  cam->SetRect({0.5F, 0.0F, 0.5F, 1.0F});
  EXPECT_NEAR(cam->aspect(), 320.0F / 1136.0F, 1e-6F);
  // The half starts at 320 and is 320 wide, so its centre is 320 + 160 = 480.
  ExpectNear(cam->WorldToScreenPoint({0, 0, 10}), {480, 568, 10}, 1e-3F, "right half");
  const Rect px = cam->pixelRect();
  EXPECT_FLOAT_EQ(px.x, 320.0F);
  EXPECT_FLOAT_EQ(px.width, 320.0F);
  EXPECT_FLOAT_EQ(px.height, 1136.0F);
}

TEST_F(CameraTest, TargetTextureSetsThePixelRectangle) {
  Camera* cam = Perspective90();
  // The texture's size replaces the screen's in the conversions: 256 / 128 gives an aspect of 2
  // and a centre at (128, 64). Clearing the target below brings the screen's width back.
  cam->SetTargetTexture(std::make_shared<RenderTexture>(256, 128, "shadow"));
  EXPECT_EQ(cam->pixelWidth(), 256);
  EXPECT_EQ(cam->pixelHeight(), 128);
  EXPECT_FLOAT_EQ(cam->aspect(), 2.0F);
  ExpectNear(cam->WorldToScreenPoint({0, 0, 4}), {128, 64, 4}, 1e-3F, "texture centre");
  cam->SetTargetTexture(nullptr);
  EXPECT_EQ(cam->pixelWidth(), 640);
}

TEST_F(CameraTest, RaysStartOnTheNearPlaneThroughThePoint) {
  Camera* cam = MakeCamera("ray", {0, 1, -2});
  cam->SetFieldOfView(90.0F);
  cam->SetNearClipPlane(0.5F);
  const Ray centre = cam->ScreenPointToRay({320, 568, 0});
  // The camera is at z = -2 and its near plane 0.5 ahead, so the ray begins at z = -1.5 and not at
  // the camera itself.
  ExpectNear(centre.origin, {0, 1, -1.5F}, 1e-5F, "centre origin");
  ExpectNear(centre.direction, {0, 0, 1}, 1e-5F, "centre direction");
  // Off centre the ray still passes through the world point under the pixel at any depth.
  const Ray corner = cam->ScreenPointToRay({40, 1000, 0});
  EXPECT_NEAR(glm::length(corner.direction), 1.0F, 1e-5F);
  const glm::vec3 far_point = cam->ScreenToWorldPoint({40, 1000, 30});
  // The direction has unit length, so this dot product is the distance along the ray to the point
  // nearest far_point. If the ray passes through the pixel's world point, GetPoint(t) is that very
  // point.
  const float t = glm::dot(far_point - corner.origin, corner.direction);
  ExpectNear(corner.GetPoint(t), far_point, 1e-3F, "corner ray");
  // Orthographic rays are parallel to the view.
  cam->SetOrthographic(true);
  const Ray ortho = cam->ScreenPointToRay({0, 0, 0});
  ExpectNear(ortho.direction, {0, 0, 1}, 1e-5F, "ortho direction");
  // The pixel origin is the view's bottom-left corner. With the default size of 5 and the camera
  // at y = 1, that gives x = -5 * kAspect and y = 1 - 5 = -4, again on the near plane.
  ExpectNear(ortho.origin, {-5 * kAspect, 1 - 5, -1.5F}, 1e-4F, "ortho origin");
}

TEST_F(CameraTest, BadSettingsAreRefusedAndLogged) {
  Camera* cam = MakeCamera("strict");
  // A case runs one bad setter and then reads the property back; kept is the default that must
  // survive the refusal.
  struct Case {
    const char* setter;
    std::function<void()> set;
    std::function<float()> get;
    float kept;
  };
  // NaN makes every ordered comparison false, so a range check has to be written to reject it; a
  // plain "value <= 0" test would let it through.
  const float nan = std::nanf("");
  const std::vector<Case> cases = {
      {"SetFieldOfView", [&] { cam->SetFieldOfView(0.0F); }, [&] { return cam->fieldOfView(); }, 60.0F},
      {"SetFieldOfView", [&] { cam->SetFieldOfView(180.0F); }, [&] { return cam->fieldOfView(); }, 60.0F},
      {"SetFieldOfView", [&] { cam->SetFieldOfView(nan); }, [&] { return cam->fieldOfView(); }, 60.0F},
      {"SetNearClipPlane", [&] { cam->SetNearClipPlane(-1.0F); }, [&] { return cam->nearClipPlane(); }, 0.3F},
      {"SetFarClipPlane", [&] { cam->SetFarClipPlane(0.0F); }, [&] { return cam->farClipPlane(); }, 1000.0F},
      {"SetOrthographicSize", [&] { cam->SetOrthographicSize(-2.0F); },
       [&] { return cam->orthographicSize(); }, 5.0F},
      {"SetRect",
       [&] {
         cam->SetRect({nan, 0, 1, 1});
       },
       [&] { return cam->rect().x; }, 0.0F},
  };
  for (const Case& c : cases) {
    // Several cases share a setter name, so without clearing, an earlier message would satisfy the
    // check for a later case.
    ClearLog();
    c.set();
    EXPECT_FLOAT_EQ(c.get(), c.kept) << c.setter;
    EXPECT_TRUE(LogContains(std::string("Camera.") + c.setter)) << c.setter;
    EXPECT_TRUE(LogContains("\"strict\"")) << c.setter;
  }
  // A far plane inside the near one is kept, and the projection still comes out finite.
  cam->SetFarClipPlane(0.1F);
  const glm::mat4 p = cam->projectionMatrix();
  // One infinite or NaN element would spread to the points multiplied by the matrix, so each of
  // the sixteen is checked.
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) { EXPECT_TRUE(std::isfinite(p[i][j])); }
  }
}

TEST_F(CameraTest, MainAndFindByNameSkipDisabledAndInactiveCameras) {
  EXPECT_EQ(Camera::main(), nullptr);
  // It has the name but not the tag, so main() must pass over it while FindByName can return it.
  Camera* untagged = MakeCamera("Main Camera");
  Camera* disabled = MakeCamera("Main Camera");
  disabled->gameObject()->SetTag("MainCamera");
  disabled->SetEnabled(false);
  Camera* inactive = MakeCamera("Main Camera");
  inactive->gameObject()->SetTag("MainCamera");
  inactive->gameObject()->SetActive(false);
  EXPECT_EQ(Camera::main(), nullptr);
  Camera* first = MakeCamera("first");
  first->gameObject()->SetTag("MainCamera");
  Camera* second = MakeCamera("second");
  second->gameObject()->SetTag("MainCamera");
  // Both are enabled and tagged, and the one created earlier wins.
  EXPECT_EQ(Camera::main(), first);
  // Re-enabling an earlier camera makes it the first again.
  disabled->SetEnabled(true);
  // Enabling doesn't move a camera to the back: this one was created before "first" and takes its
  // place in front again.
  EXPECT_EQ(Camera::main(), disabled);
  disabled->SetEnabled(false);

  // The three cameras share this name, but the other two are switched off, one by its component
  // and the other by its object.
  EXPECT_EQ(Camera::FindByName("Main Camera"), untagged);
  untagged->SetEnabled(false);
  EXPECT_EQ(Camera::FindByName("Main Camera"), nullptr);
  EXPECT_EQ(Camera::FindByName("nobody"), nullptr);

  // Destroyed cameras drop out at once, and for good after the flush.
  GameObject::Destroy(first->gameObject());
  // No step has run since Destroy, so the lookup itself must already pass over the doomed camera.
  // The repeat after Step covers the state once the object is really gone.
  EXPECT_EQ(Camera::main(), second);
  Step();
  EXPECT_EQ(Camera::main(), second);
  EXPECT_EQ(Camera::allCamerasCount(), 1);
}

TEST_F(CameraTest, AllCamerasSortByDepthThenCreation) {
  Camera* ui = MakeCamera("ui");
  ui->SetDepth(10.0F);
  Camera* world_cam = MakeCamera("world");
  world_cam->SetDepth(-1.0F);
  Camera* effect = MakeCamera("effect");
  effect->SetDepth(10.0F);
  Camera* off = MakeCamera("off");
  off->SetDepth(-5.0F);
  off->SetEnabled(false);
  // "off" has the lowest depth and would come first if disabled cameras were listed. "ui" and
  // "effect" tie at 10 and fall back to creation order.
  EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{world_cam, ui, effect}));
  effect->SetDepth(0.0F);
  // A changed depth shows in the next call, with no step in between.
  EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{world_cam, effect, ui}));
}

// A plain TEST, because it needs two engines with nested lifetimes. The inner one is current while
// it lives, and its destruction makes the outer one current again with its camera still
// registered.
TEST(CameraOtherEngine, OnlyTheCurrentEnginesCamerasAreFound) {
  EngineFixture outer;
  GameObject* go = outer.world().Create("outer");
  go->SetTag("MainCamera");
  Camera* outer_cam = go->AddComponent<Camera>();
  {
    EngineFixture inner;
    EXPECT_EQ(Camera::main(), nullptr);
    EXPECT_EQ(Camera::allCamerasCount(), 0);
  }
  EXPECT_EQ(Camera::main(), outer_cam);
}

}  // namespace
}  // namespace eng::test
