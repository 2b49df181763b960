// Component singletons share one root object kept across scene loads; each type is one
// component on it, and a fresh client gets a fresh root.
#include "client/core/component_singleton.h"

#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "tests/support/client_harness.h"

namespace game {
namespace {

struct Alpha : ComponentSingleton<Alpha> {};
struct Beta : ComponentSingleton<Beta> {};

TEST(ComponentSingleton, OneRootKeptAcrossLoadsOneComponentPerType) {
  test::ClientHarness h({.boot = false});
  Alpha* a = Alpha::inst();
  Beta* b = Beta::inst();
  ASSERT_NE(a, nullptr);
  eng::GameObject* root = a->gameObject();
  EXPECT_EQ(root->name(), "[ComponentSingletonRoot]");
  EXPECT_EQ(b->gameObject(), root);
  EXPECT_EQ(Alpha::inst(), a);
  EXPECT_EQ(root->GetComponents<Alpha>().size(), 1u);

  h.world().UnloadScene();
  h.Step(1);
  EXPECT_EQ(Alpha::inst(), a) << "the root survives a scene load";
  EXPECT_EQ(h.world().FindByName("[ComponentSingletonRoot]"), root);
}

TEST(ComponentSingleton, ADestroyedRootIsRecreated) {
  test::ClientHarness h({.boot = false});
  eng::GameObject* first_root = Alpha::inst()->gameObject();
  eng::GameObject::Destroy(first_root);
  h.Step(1);
  Alpha* again = Alpha::inst();
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->gameObject()->keptAcrossLoads());
  EXPECT_EQ(h.world().Roots().size(), 1u);
}

}  // namespace
}  // namespace game
