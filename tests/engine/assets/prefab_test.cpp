// Prefab templates: parse, instance with nested children, tags, layers and components that
// read their properties before Awake; templates live outside the world; errors name the file
// and the object's path.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/assets/asset_error.h"
#include "engine/assets/component_registry.h"
#include "engine/assets/prefab.h"
#include "engine/assets/property_reader.h"
#include "engine/core/game_object.h"
#include "engine/core/tags_layers.h"
#include "tests/support/engine_fixture.h"

namespace eng::test {
namespace {

// Prefab JSON is parsed into a template, checked by Validate and built into game objects by
// Instantiate, and the tests look at the result or the error of these stages. The components
// defined here record what they find in Awake, which shows that properties and the whole tree are
// in place by then. Their types must be registered under the names used in the JSON before a
// template is checked, so the fixture does it once for the suite. Failures are expected as
// AssetError, with the source name in the text and the object's path where there is one.
struct Mover : Component {
  float speed = 0.0F;
  int hp = 0;
  std::string label;
  glm::vec3 offset{0.0F};
  float muzzle = 0.0F;
  // What Awake saw: the properties and the finished hierarchy.
  float awake_speed = -1.0F;
  // Starts at -1, as awake_speed does, because 0 is a possible child count; a value still at -1
  // means that Awake has not run.
  int awake_children = -1;
  bool awake_saw_gun = false;
  void ReadProperties(const PropertyReader& p) override {
    // Read without a default, so leaving speed out or giving it another type is an error, which
    // the bad descriptions below rely on. hp, label and offset have defaults and may be left out.
    speed = p.GetFloat("speed");
    hp = p.GetInt("hp", 10);
    label = p.GetString("label", "");
    offset = p.GetVec3("offset", glm::vec3(0.0F));
    // The block may be absent, but once it is there its distance is required. The nested reader
    // keeps the outer name, so an error inside it is reported for 'muzzle.distance'.
    if (p.Has("muzzle")) { muzzle = p.GetObject("muzzle").GetFloat("distance"); }
  }
  void Awake() override {
    awake_speed = speed;
    awake_children = transform().childCount();
    awake_saw_gun = transform().Find("model/gun") != nullptr;
  }
};

struct Probe : Component {
  bool awoken = false;
  void Awake() override { awoken = true; }
};

// A name for error messages: Parse gets the text itself, and no file of this name is read.
constexpr const char* kSource = "Enemies/enemy_a.prefab";

// Four objects: enemy_a, model, gun and hitbox. gun is inactive as an object, while hitbox is
// active with a disabled component, so the two switches can be told apart. The root is at height 2
// with scale 2 and hitbox is at local height 1, which puts hitbox at 2 + 2 * 1 = 4 in the world;
// the turn about y does not change that.
const char* kEnemy = R"({
  "version": 1,
  "materials": {"steel": {"color": [0.5, 0.5, 0.5]}},
  "root": {
    "name": "enemy_a", "tag": "Enemy", "layer": "PrefabEnemies",
    "transform": {"position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2]},
    "components": [{"type": "TestMover", "properties": {
        "speed": 2.5, "hp": 40, "label": "grunt", "offset": [0, 1, 0], "muzzle": {"distance": 0.75}}}],
    "children": [
      {"name": "model", "children": [
        {"name": "gun", "layer": "PrefabWeapons", "active": false,
         "components": [{"type": "TestProbe"}]}]},
      {"name": "hitbox", "tag": "EnemyHit", "transform": {"position": [0, 1, 0]},
       "components": [{"type": "TestProbe", "enabled": false}]}
    ]
  }
})";

class PrefabTest : public ::testing::Test, public EngineFixture {
 protected:
  static void SetUpTestSuite() {
    ComponentRegistry::Register<Mover>("TestMover");
    ComponentRegistry::Register<Probe>("TestProbe");
  }
  // Parse alone accepts an unknown component type; Validate finds it, along with bad component
  // properties, without building objects in the world.
  // FailedInstanceLeavesNothingAliveAndWakesNothing calls Parse directly to get past that check.
  static PrefabTemplate Load(std::string_view json) {
    PrefabTemplate t = PrefabTemplate::Parse(json, kSource);
    t.Validate();
    return t;
  }
};

// Components or properties nested 100,000 deep (200 KB) overflowed the stack in the document
// copy and in validation; any reader of this JSON refuses the text first, naming the file.
TEST_F(PrefabTest, DeepNestingIsRefusedBeforeParsingNamingTheFile) {
  const auto nest = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  const auto props = [](int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) { text += R"({"a": )"; }
    return text + "1" + std::string(depth, '}');
  };
  const std::string head = R"({"root": {"name": "r", "components": )";
  struct Case {
    std::string json;
    std::string error;  // empty: loads
  };
  // head is 37 characters long and opens 2 levels, so bracket n of nest is at column 37 + n and
  // level 2 + n. The 63rd bracket is the first at level 65, hence column 100 in the first case.
  // nest(62) ends exactly at level 64 and gets through to the content check. Changing the text of
  // head moves both numbers.
  const Case cases[] = {
      {head + nest(100000) + "}}", "JSON nested deeper than 64 levels at line 1, column 100"},
      {head + R"([{"type": "TestMover", "properties": )" + props(5000) + "}]}}",
       "JSON nested deeper than 64"},
      // 64 levels in all is still read (and fails on its content, not its depth).
      {head + nest(62) + "}}", "/r: component [0]: expected an object, got array of 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    // A case that fails on its content must not fail on its depth.
    const ::testing::Matcher<std::string> not_depth = c.error.starts_with("/r")
                                                          ? ::testing::Not(::testing::HasSubstr("nested"))
                                                          : ::testing::Matcher<std::string>(::testing::_);
    EXPECT_THAT([&] { Load(c.json); }, ::testing::ThrowsMessage<AssetError>(::testing::AllOf(
                                           ::testing::StartsWith(std::string(kSource) + ": "),
                                           ::testing::HasSubstr(c.error), not_depth)));
  }
  // Materials and other property documents go through the same check.
  EXPECT_THAT([&] { PropertyReader::Parse(R"({"m": )" + props(100000) + "}", "Shaders/Deep.mat"); },
              ::testing::ThrowsMessage<AssetError>(
                  ::testing::HasSubstr("Shaders/Deep.mat: JSON nested deeper than 64")));
}

TEST_F(PrefabTest, InstanceCopiesTheTreeWithTagsLayersAndComponentProperties) {
  const PrefabTemplate tmpl = Load(kEnemy);
  EXPECT_EQ(world().ObjectCount(), 0U) << "a template lives outside the world";
  EXPECT_EQ(tmpl.root().children[0].children[0].path, "/enemy_a/model/gun");

  GameObject* go = tmpl.Instantiate();
  ASSERT_NE(go, nullptr);
  EXPECT_EQ(world().ObjectCount(), 4U);
  EXPECT_EQ(go->name(), "enemy_a");
  EXPECT_EQ(go->tag(), "Enemy");
  EXPECT_EQ(go->layer(), Layers::NameToLayer("PrefabEnemies"));
  EXPECT_TRUE(go->activeSelf());
  const glm::vec3 pos = go->transform().localPosition();
  EXPECT_NEAR(pos.x, 1.0F, 1e-5F);
  EXPECT_NEAR(pos.z, 3.0F, 1e-5F);
  EXPECT_NEAR(go->transform().localEulerAngles().y, 90.0F, 1e-3F);
  EXPECT_EQ(go->transform().localScale(), glm::vec3(2.0F));

  auto* mover = go->GetComponent<Mover>();
  ASSERT_NE(mover, nullptr);
  EXPECT_FLOAT_EQ(mover->speed, 2.5F);
  EXPECT_EQ(mover->hp, 40);
  EXPECT_EQ(mover->label, "grunt");
  EXPECT_EQ(mover->offset, glm::vec3(0.0F, 1.0F, 0.0F));
  EXPECT_FLOAT_EQ(mover->muzzle, 0.75F);
  EXPECT_FLOAT_EQ(mover->awake_speed, 2.5F) << "properties are read before Awake";
  EXPECT_EQ(mover->awake_children, 2) << "Awake runs once the whole tree is built";
  EXPECT_TRUE(mover->awake_saw_gun);

  Transform* gun = go->transform().Find("model/gun");
  ASSERT_NE(gun, nullptr);
  EXPECT_FALSE(gun->gameObject()->activeSelf());
  EXPECT_EQ(gun->gameObject()->layer(), Layers::NameToLayer("PrefabWeapons"));
  EXPECT_FALSE(gun->gameObject()->GetComponent<Probe>()->awoken) << "an inactive child is not awoken";
  Transform* hitbox = go->transform().Find("hitbox");
  ASSERT_NE(hitbox, nullptr);
  EXPECT_EQ(hitbox->gameObject()->tag(), "EnemyHit");
  EXPECT_NEAR(hitbox->position().y, 2.0F + 2.0F, 1e-4F) << "a child's local pose is under its parent's scale";
  // 'enabled' in the JSON belongs to the component and 'active' to the object, so hitbox itself
  // stays active and can be found by its tag.
  EXPECT_FALSE(hitbox->gameObject()->GetComponent<Probe>()->enabled());
  EXPECT_EQ(GameObject::FindWithTag("EnemyHit"), hitbox->gameObject());

  EXPECT_TRUE(tmpl.HasSection("materials"));
  EXPECT_EQ(tmpl.Section("materials").GetObject("steel").GetVec3("color"), glm::vec3(0.5F));
  EXPECT_FALSE(tmpl.HasSection("clips"));
}

TEST_F(PrefabTest, InstancesAreIndependentAndFollowPositionParentAndTemplateChanges) {
  PrefabTemplate tmpl = Load(kEnemy);
  GameObject* holder = world().Create("holder");
  holder->transform().SetPosition({10.0F, 0.0F, 0.0F});

  GameObject* a = tmpl.Instantiate(glm::vec3(5.0F, 0.0F, 0.0F));
  GameObject* b = tmpl.Instantiate(&holder->transform());
  InstantiateOptions placed;
  placed.position = glm::vec3(0.0F, 0.0F, 7.0F);
  // glm::quat takes w first, so this is the identity rotation, in place of the template's 90
  // degrees about y.
  placed.rotation = glm::quat(1.0F, 0.0F, 0.0F, 0.0F);
  GameObject* c = tmpl.Instantiate(placed);

  EXPECT_NEAR(a->transform().position().x, 5.0F, 1e-5F) << "the position is in world space";
  EXPECT_EQ(b->transform().parent(), &holder->transform());
  // holder is at x 10 with no rotation or scale, and the template root has x 1: 10 + 1 = 11.
  EXPECT_NEAR(b->transform().position().x, 11.0F, 1e-4F) << "under a parent the template pose is local";
  EXPECT_NEAR(c->transform().eulerAngles().y, 0.0F, 1e-3F) << "an explicit rotation replaces the template's";
  a->GetComponent<Mover>()->speed = 99.0F;
  EXPECT_FLOAT_EQ(b->GetComponent<Mover>()->speed, 2.5F);

  tmpl.root().scale = glm::vec3(3.0F);
  GameObject* d = tmpl.Instantiate();
  EXPECT_EQ(d->transform().localScale(), glm::vec3(3.0F)) << "later instances follow the changed template";
  EXPECT_EQ(a->transform().localScale(), glm::vec3(2.0F));

  GameObject* hidden_parent = world().Create("hidden");
  hidden_parent->SetActive(false);
  // The new object is active by its own flag but not in the hierarchy, so Awake is put off and
  // awake_speed keeps its starting value.
  GameObject* e = tmpl.Instantiate(&hidden_parent->transform());
  EXPECT_TRUE(e->activeSelf());
  EXPECT_FLOAT_EQ(e->GetComponent<Mover>()->awake_speed, -1.0F) << "no Awake under an inactive parent";
  // Waking the parent runs the delayed Awake below it, and the 2.5 it records comes from the
  // properties read when the instance was built.
  hidden_parent->SetActive(true);
  EXPECT_FLOAT_EQ(e->GetComponent<Mover>()->awake_speed, 2.5F);
}

TEST_F(PrefabTest, InactiveRootStaysAsleepUntilActivated) {
  const PrefabTemplate tmpl = Load(R"({"root": {"name": "sleeper", "active": false,
      "components": [{"type": "TestProbe"}]}})");
  GameObject* go = tmpl.Instantiate();
  EXPECT_FALSE(go->activeSelf());
  EXPECT_FALSE(go->GetComponent<Probe>()->awoken);
  // Awake runs inside this call: the check that follows passes without a frame in between.
  go->SetActive(true);
  EXPECT_TRUE(go->GetComponent<Probe>()->awoken);
}

// Each level adds an object and its children array, so it costs two levels of JSON nesting. With
// the outer object and the leaf that makes 2 * levels + 2: Deep(1) nests 4 deep, and Deep(70)
// nests 142 deep, well over the limit of 64.
std::string Deep(int levels) {
  std::string json = R"({"root": )";
  for (int i = 0; i < levels; ++i) { json += R"({"name": "n", "children": [)"; }
  json += R"({"name": "leaf"})";
  for (int i = 0; i < levels; ++i) { json += "]}"; }
  return json + "}";
}

TEST_F(PrefabTest, BadDescriptionsFailWithFileAndObjectPath) {
  struct Case {
    const char* name;
    std::string json;
    std::string text;
  };
  // Each expected text begins with this prefix, so the object's path or the reason has to follow
  // the file name directly.
  const std::string src = std::string(kSource) + ": ";
  // Where a name or type is missing, the index from 0 stands in for it: the second child without a
  // name is /enemy_a/[1], and the first component without a type is [0]. Columns count from 1: in
  // the malformed case the closing brace after the stray comma is character 23.
  const Case cases[] = {
      {"unknown component",
       R"({"root": {"name": "enemy_a", "children": [{"name": "model", "children": [
           {"name": "gun", "components": [{"type": "Foo"}]}]}]}})",
       src + "/enemy_a/model/gun: unknown component 'Foo'"},
      {"bad property type",
       R"({"root": {"name": "enemy_a", "components": [{"type": "TestMover", "properties": {"speed": "fast"}}]}})",
       src + "/enemy_a: component 'TestMover': property 'speed': expected a number, got string"},
      {"missing property", R"({"root": {"name": "enemy_a", "components": [{"type": "TestMover"}]}})",
       src + "/enemy_a: component 'TestMover': property 'speed' is missing"},
      {"nested property",
       R"({"root": {"name": "e", "components": [{"type": "TestMover", "properties": {"speed": 1, "muzzle": {"distance": [1]}}}]}})",
       src + "/e: component 'TestMover': property 'muzzle.distance': expected a number, got array of 1"},
      {"malformed JSON", R"({"root": {"name": "a",}})",
       src + "malformed JSON: parse error at line 1, column 23"},
      {"truncated JSON", R"({"root": {"name": "a", "children": [)", src + "malformed JSON: parse error"},
      {"empty file", "", src + "malformed JSON"},
      {"typo key", R"({"root": {"name": "enemy_a", "chidren": []}})",
       src + "/enemy_a: unknown key 'chidren'"},
      {"unnamed child", R"({"root": {"name": "enemy_a", "children": [{"name": "a"}, {"tag": "x"}]}})",
       src + "/enemy_a/[1]: 'name' is missing"},
      {"bad scale", R"({"root": {"name": "e", "transform": {"scale": 2}}})",
       src + "/e: 'transform.scale': expected an array of 3 numbers, got number 2"},
      {"bad active", R"({"root": {"name": "e", "active": "yes"}})",
       src + "/e: 'active': expected true or false, got string"},
      {"properties not an object",
       R"({"root": {"name": "e", "components": [{"type": "TestProbe", "properties": [1]}]}})",
       src + "/e: component 'TestProbe': 'properties': expected an object, got array of 1"},
      {"component without type", R"({"root": {"name": "e", "components": [{}]}})",
       src + "/e: component [0]: 'type' is missing"},
      {"children not a list", R"({"root": {"name": "e", "children": {}}})",
       src + "/e: 'children': expected an array, got object"},
      {"no root", R"({"version": 1})", src + "'root' is missing"},
      {"unknown section", R"({"root": {"name": "e"}, "colliders": {}})",
       src + "unknown top-level key 'colliders'"},
      {"newer version", R"({"version": 2, "root": {"name": "e"}})",
       src + "format version 2 is not supported"},
      {"not an object", "[1, 2]", src + "expected a JSON object at the top, got array of 2"},
      {"too deep", Deep(70), src + "JSON nested deeper than 64 levels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Load runs Parse and then Validate, so a case passes whichever of the two reports the error.
    EXPECT_THAT([&] { Load(c.json); }, ::testing::ThrowsMessage<AssetError>(::testing::HasSubstr(c.text)));
  }
  EXPECT_EQ(world().ObjectCount(), 0U) << "checking a template never touches the world";
}

TEST_F(PrefabTest, FailedInstanceLeavesNothingAliveAndWakesNothing) {
  // Parsed but not validated: the unknown component is met while building.
  const PrefabTemplate tmpl = PrefabTemplate::Parse(
      R"({"root": {"name": "e", "components": [{"type": "TestProbe"}],
          "children": [{"name": "bad", "components": [{"type": "Missing"}]}]}})",
      kSource);
  EXPECT_THAT([&] { tmpl.Instantiate(); },
              ::testing::ThrowsMessage<AssetError>(
                  ::testing::HasSubstr("Enemies/enemy_a.prefab: /e/bad: unknown component 'Missing'")));
  // Either outcome is accepted here: the object is no longer found, or it is found but already
  // marked destroyed, with its Awake not run.
  const GameObject* half = world().FindByName("e");
  if (half != nullptr) {
    EXPECT_TRUE(half->IsDestroyed());
    EXPECT_FALSE(half->GetComponent<Probe>()->awoken);
  }
  // One frame lets any pending destruction finish, after which the world has to be empty.
  Step();
  EXPECT_EQ(world().ObjectCount(), 0U);
}

}  // namespace
}  // namespace eng::test
