// Prefab properties of the render components: registration, every key read into its
// component, materials from a materials-section entry, and bad values failing with the
// property named.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/assets/asset_error.h"
#include "engine/assets/component_registry.h"
#include "engine/assets/property_reader.h"
#include "engine/core/tags_layers.h"
#include "engine/render/billboard.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_burst.h"
#include "engine/render/projector.h"
#include "engine/render/render_components.h"
#include "engine/render/trail_renderer.h"

namespace eng::test {
namespace {

// Drives the render components through the same JSON path a prefab uses, with no game object or
// engine set up. Read registers the component types, creates one by its type name, feeds it the
// parsed JSON and hands it back as the concrete class, so a test can query its getters.
// Registration runs on every call, so it has to tolerate being repeated. The first test uses Read
// for good input, while the second creates components itself because it needs ReadProperties to
// throw inside a matcher. Materials are built apart from components, through
// MaterialFromProperties.
template <class T>
std::unique_ptr<T> Read(std::string_view type, std::string_view json) {
  RegisterRenderComponents();
  std::unique_ptr<Component> c = ComponentRegistry::Create(type);
  EXPECT_NE(c, nullptr) << type;
  c->ReadProperties(PropertyReader::Parse(json, "test.prefab"));
  auto* t = dynamic_cast<T*>(c.get());
  if (t == nullptr) { throw std::logic_error(std::string(type) + " made the wrong class"); }
  // Ownership moves only after the cast has succeeded. Until then c still owns the component, so
  // the throw above frees it; releasing here leaves the returned pointer as the single owner.
  c.release();
  return std::unique_ptr<T>(t);
}

TEST(RenderProperties, EveryKeyIsRead) {
  auto cam = Read<Camera>("Camera", R"({"orthographic": true, "orthographicSize": 3, "fieldOfView": 40,
      "nearClipPlane": 0.5, "farClipPlane": 100, "depth": 2, "rect": [0, 0.5, 1, 0.5], "cullingMask": 32,
      "clearFlags": "SolidColor", "backgroundColor": [1, 1, 1, 0], "allowHDR": true, "allowMSAA": true})");
  EXPECT_TRUE(cam->orthographic());
  EXPECT_FLOAT_EQ(cam->orthographicSize(), 3.0F);
  EXPECT_FLOAT_EQ(cam->fieldOfView(), 40.0F);
  EXPECT_FLOAT_EQ(cam->nearClipPlane(), 0.5F);
  EXPECT_FLOAT_EQ(cam->farClipPlane(), 100.0F);
  EXPECT_FLOAT_EQ(cam->depth(), 2.0F);
  EXPECT_FLOAT_EQ(cam->rect().y, 0.5F);
  // The number is a bit mask: 32 is 1 << 5, so just the layer in slot 5 is drawn.
  EXPECT_EQ(cam->cullingMask(), 32U);
  EXPECT_EQ(cam->clearFlags(), CameraClearFlags::SolidColor);
  EXPECT_EQ(cam->backgroundColor(), (Color{1, 1, 1, 0}));
  EXPECT_TRUE(cam->allowHDR() && cam->allowMSAA());

  auto body = Read<SkinnedMeshRenderer>("SkinnedMeshRenderer",
                                        R"({"mesh": "Capsule", "materials": ["role", "outline"],
      "sortingOrder": 3, "lightmapIndex": 1, "lightmapScaleOffset": [0.5, 0.5, 0.25, 0]})");
  // This compares pointers, which works because Mesh::Primitive returns one shared instance per
  // type.
  EXPECT_EQ(body->mesh(), Mesh::Primitive(PrimitiveType::Capsule));
  // With no materials section at hand, the component is checked for the names it was given, in
  // slot order.
  EXPECT_EQ(body->materialNames(), (std::vector<std::string>{"role", "outline"}));
  EXPECT_EQ(body->sortingOrder(), 3);
  EXPECT_EQ(body->lightmapIndex(), 1);
  EXPECT_EQ(body->lightmapScaleOffset(), glm::vec4(0.5F, 0.5F, 0.25F, 0.0F));
  EXPECT_TRUE(body->skinned());

  auto trail = Read<TrailRenderer>("TrailRenderer", R"({"time": 0.3, "startWidth": 0.2, "endWidth": 0,
      "startColor": [1, 0.8, 0], "endColor": [1, 0.8, 0, 0], "emitting": false})");
  EXPECT_FLOAT_EQ(trail->time(), 0.3F);
  EXPECT_FLOAT_EQ(trail->endWidth(), 0.0F);
  // The JSON gives three numbers, so alpha is filled in as 1. The endColor above uses the
  // four-number form.
  EXPECT_EQ(trail->startColor(), (Color{1, 0.8F, 0, 1}));
  EXPECT_FALSE(trail->emitting());

  auto burst = Read<ParticleBurst>("ParticleBurst", R"({"count": 20, "speed": 3, "lifetime": 0.8,
      "color": [1, 0, 0], "size": 0.05, "loop": true, "playOnEnable": false})");
  EXPECT_EQ(burst->count(), 20);
  EXPECT_FLOAT_EQ(burst->lifetime(), 0.8F);
  EXPECT_TRUE(burst->loop());
  EXPECT_FALSE(burst->playOnEnable());

  auto proj =
      Read<Projector>("Projector", R"({"material": "shadow", "orthographic": true, "orthographicSize": 2,
      "nearClipPlane": 0.1, "farClipPlane": 50, "ignoreLayers": 6})");
  EXPECT_EQ(proj->materialName(), "shadow");
  EXPECT_FLOAT_EQ(proj->orthographicSize(), 2.0F);
  // 6 is 2 + 4, so bits 1 and 2 are set.
  EXPECT_EQ(proj->ignoreLayers(), 6U);
  // Masks may name their layers instead of counting slots.
  auto by_name = Read<Projector>("Projector", R"({"ignoreLayers": ["Player", "Enemy"]})");
  // Comparing with GetMask keeps the test independent of which slots the two layers occupy.
  EXPECT_EQ(by_name->ignoreLayers(), Layers::GetMask({"Player", "Enemy"}));
  EXPECT_FALSE(Read<Billboard>("Billboard", R"({"faceCamera": false})")->faceCamera());

  const auto mat = MaterialFromProperties(
      PropertyReader::Parse(R"({"shader": "Custom/Role", "renderQueue": 2450, "color": [0.5, 0.5, 0.5],
          "floats": {"_ColorRange": 0}, "colors": {"_HintColor": [0, 0, 0, 1]}})",
                            "test.prefab"),
      "role");
  EXPECT_EQ(mat->name(), "role");
  EXPECT_EQ(mat->shaderName(), "Custom/Role");
  EXPECT_EQ(mat->renderQueue(), 2450);
  EXPECT_EQ(mat->color(), (Color{0.5F, 0.5F, 0.5F, 1}));
  // HasFloat is asked because the value is 0, which GetFloat also returns for a name that was
  // never set.
  EXPECT_TRUE(mat->HasFloat("_ColorRange"));
  EXPECT_EQ(mat->GetColor("_HintColor"), Color::Black());
}

TEST(RenderProperties, BadValuesNameTheProperty) {
  struct Case {
    const char* type;
    const char* json;
    // A substring of the expected error, so a case can stop at the property name or go on to the
    // offending value.
    const char* message;
  };
  // Each row breaks one rule: range, element count, type or known name. In the row with near 5 and
  // far 2 both planes are positive, so it is their order that fails, and the far plane is the one
  // named.
  const std::vector<Case> cases = {
      {"Camera", R"({"fieldOfView": 180})", "property 'fieldOfView': 180"},
      {"Camera", R"({"nearClipPlane": 0})", "property 'nearClipPlane'"},
      {"Camera", R"({"nearClipPlane": 5, "farClipPlane": 2})", "property 'farClipPlane'"},
      {"Camera", R"({"rect": [0, 0, 1]})", "property 'rect': expected 4 numbers"},
      {"Camera", R"({"clearFlags": "Sky"})", "property 'clearFlags': 'Sky' is none of"},
      {"Camera", R"({"backgroundColor": [1, 0]})", "property 'backgroundColor': expected 3 or 4"},
      {"Camera", R"({"depth": "front"})", "property 'depth': expected a number"},
      {"MeshRenderer", R"({"mesh": "Teapot"})", "property 'mesh': 'Teapot' is none of"},
      {"MeshRenderer", R"({"lightmapScaleOffset": [1, 1]})", "property 'lightmapScaleOffset'"},
      {"MeshRenderer", R"({"materials": "wall"})", "property 'materials'"},
      {"TrailRenderer", R"({"time": -1})", "property 'time': "},
      {"ParticleBurst", R"({"count": -3})", "property 'count': -3"},
      {"ParticleBurst", R"({"color": [1, -1, 0]})", "property 'color'"},
      {"Projector", R"({"farClipPlane": 0})", "property 'farClipPlane'"},
      {"Projector", R"({"ignoreLayers": true})",
       "property 'ignoreLayers': expected a whole-number mask or a list"},
      {"Billboard", R"({"faceCamera": 1})", "property 'faceCamera'"},
  };
  RegisterRenderComponents();
  for (const Case& c : cases) {
    // A fresh component per row keeps values read by an earlier row from influencing the next.
    std::unique_ptr<Component> comp = ComponentRegistry::Create(c.type);
    ASSERT_NE(comp, nullptr) << c.type;
    EXPECT_THAT([&] { comp->ReadProperties(PropertyReader::Parse(c.json, "test.prefab")); },
                ::testing::ThrowsMessage<AssetError>(::testing::HasSubstr(c.message)));
  }
  // The entry's name becomes part of the property path, so "glass" gives
  // materials.glass.renderQueue. Material::SetRenderQueue accepts -1 to return to the shader's
  // queue, but a negative number in a prefab throws.
  EXPECT_THAT(
      [] { MaterialFromProperties(PropertyReader::Parse(R"({"renderQueue": -5})", "test.prefab"), "glass"); },
      ::testing::ThrowsMessage<AssetError>(::testing::HasSubstr("property 'materials.glass.renderQueue'")))
      << "a negative queue is refused";
}

}  // namespace
}  // namespace eng::test
