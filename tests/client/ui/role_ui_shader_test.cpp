// The role-portrait material swap: a copy of the built-in material that keeps the model's texture.
#include <gtest/gtest.h>

#include <memory>

#include "client/ui/ui_helper.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/texture.h"
#include "tests/client/ui/ui_client_fixture.h"

namespace clientui_test {

// Runs UIHelper::ChangeRoleUIShader on small object trees and compares the renderer's shared
// material before and after. Materials are compared by pointer, which tells a fresh copy from the
// original, and by shader name and texture, which shows what the copy took over.
class RoleUiShaderTest : public UiClientTest {};

TEST_F(RoleUiShaderTest, TheFirstRendererGetsACopyOfTheRoleMaterialWithItsOwnTexture) {
  eng::GameObject* role = eng::GameObject::Create("role");
  eng::GameObject* model = eng::GameObject::Create("model");
  // The renderer sits on a child, so the helper has to search below the object it is given.
  model->transform().SetParent(&role->transform());
  auto* renderer = model->AddComponent<eng::MeshRenderer>();
  auto original = std::make_shared<eng::Material>("Standard", "skin");
  auto skin = std::make_shared<eng::Texture>("skin.png", 4, 4);
  original->SetMainTexture(skin);
  renderer->SetSharedMaterial(original);

  game::UIHelper::ChangeRoleUIShader(role);

  const auto now = renderer->sharedMaterial();
  ASSERT_NE(now, nullptr);
  EXPECT_NE(now, original);
  EXPECT_EQ(now->shaderName(), "Custom/RoleUI");
  EXPECT_EQ(now->mainTexture(), skin);
  EXPECT_EQ(original->shaderName(), "Standard") << "the model's own material is left alone";

  // A second role gets its own copy, so the two never share a texture slot.
  eng::GameObject* other = eng::GameObject::Create("other");
  // Here the renderer is on the passed object itself, which the search must include as well.
  auto* other_renderer = other->AddComponent<eng::MeshRenderer>();
  other_renderer->SetSharedMaterial(std::make_shared<eng::Material>("Standard", "plain"));
  game::UIHelper::ChangeRoleUIShader(other);
  EXPECT_NE(other_renderer->sharedMaterial(), now);

  // An object without a renderer is only logged, with its name.
  game::UIHelper::ChangeRoleUIShader(eng::GameObject::Create("empty"));
  EXPECT_TRUE(LogContains("no renderer under empty"));
}

}  // namespace clientui_test
