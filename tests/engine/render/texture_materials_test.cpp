// Textured materials end to end on the headless device: a prefab's material names an image, the
// loader decodes it with the prefab, every instance shares one texture and one upload, the
// frame's draw material carries its id, tiling and world tiling, and the device copy goes with
// the last instance; images that cannot be had are one error each and draw untextured; material
// files load their texture synchronously; bad tiling values fail naming the property.

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/assets/asset.h"
#include "engine/assets/asset_error.h"
#include "engine/assets/asset_loader.h"
#include "engine/assets/property_reader.h"
#include "engine/core/game_object.h"
#include "engine/drivers/null/null_render_device.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_components.h"
#include "engine/render/render_context.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/png_bytes.h"

namespace eng::test {
namespace {

// Each pixel takes four bytes in RGBA order, so a 2 by 2 image needs 16 values.
std::vector<uint8_t> Png(int w, int h, const std::vector<uint8_t>& rgba) { return EncodePng(w, h, rgba); }

// A material section with one entry and a box drawn with it.
std::string Stage(const std::string& material) {
  // The material text is pasted in as it is, so it must be a complete JSON object. Child order
  // matters: the camera is child 0 and the floor child 1, which is how Floor() finds the renderer.
  // The camera has no transform of its own, and the floor is placed 5 units along z from the
  // origin.
  return R"({"materials": {"ground": )" + material + R"(},
    "root": {"name": "stage", "children": [
      {"name": "camera", "components": [{"type": "Camera"}]},
      {"name": "floor", "transform": {"position": [0, 0, 5]},
       "components": [{"type": "MeshRenderer", "properties": {"mesh": "Box", "materials": ["ground"]}}]}]}})";
}

// Each test gets a directory of its own as the only root it adds, a loader that reads from it and
// a headless device that counts uploads and live textures. Tests write their files first, load
// them through the loader, then call Step() and look at what the device received.
class TextureMaterials : public ::testing::Test, public EngineFixture {
 protected:
  TextureMaterials() {
    static std::atomic<int> counter{0};
    // The process id keeps test processes that run at the same time apart, and the counter does
    // the same for fixtures within one process.
    root_ = std::filesystem::temp_directory_path() /
            ("parapet-textures-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // Process ids are reused, so a directory left behind by a run that ended early could have this
    // very name.
    std::filesystem::remove_all(root_);
    loader_.roots().Add(root_, RootKind::Package);
    RegisterRenderComponents();
    RenderContext::Current().SetDevice(device_);
    // Red and green make the first row, blue and white the second. The first byte is therefore
    // 255, which the upload test checks.
    Write("Scene/Textures/ground.png",
          Png(2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}));
    // This file exists but does not decode, which separates the unreadable image from the missing
    // one in the error test.
    Write("Scene/Textures/broken.png", std::string_view("not an image at all"));
  }
  ~TextureMaterials() override {
    // With the error code overload a failed removal does not throw, and an exception must not
    // leave a destructor.
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  // Works for whatever has data() and size() over single bytes, here strings, string views and
  // byte vectors. A bare literal has neither, which is why callers wrap literals in a string_view.
  template <class Bytes>
  void Write(const std::string& path, const Bytes& bytes) {
    const std::filesystem::path file = root_ / path;
    // An output stream creates the file but not the directories above it.
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // The returned reference points into the asset that handle_ holds. The next call replaces
  // handle_, so finish with one prefab before loading another. A failed load is reported with
  // EXPECT because the ASSERT macros need a function that returns void.
  const PrefabTemplate& LoadPrefab(const std::string& path, const std::string& json) {
    Write(path, json);
    handle_ = loader_.LoadSync(path, AssetKind::Prefab);
    EXPECT_TRUE(handle_.IsLoaded()) << handle_.Error();
    return handle_.Get<PrefabAsset>()->prefab();
  }
  static MeshRenderer* Floor(GameObject* stage) {
    return stage->transform().GetChild(1)->gameObject()->GetComponent<MeshRenderer>();
  }
  // The floor's draw material in the last frame (one camera per instance, the first pass).
  const DrawMaterial& FloorMaterial() {
    // The result refers to data of the device's last frame, so call this again after each Step()
    // instead of keeping the reference.
    const FrameDrawList& f = device_->lastFrame();
    EXPECT_FALSE(f.passes.empty());
    EXPECT_FALSE(f.passes[0].items.empty());
    return f.materials.at(f.passes.at(0).items.at(0).material);
  }
  // A material with no entry of this name gives a default id, which the untextured cases expect to
  // be null.
  static TextureId MainTex(const DrawMaterial& m) {
    for (const auto& [name, id] : m.textures) {
      if (name == "_MainTex") { return id; }
    }
    return {};
  }

  std::filesystem::path root_;
  AssetLoader loader_{ResourceRoots(), AssetLoaderOptions{1, true}};
  // Keeps the loaded prefab alive for the test. Members are destroyed in reverse order, so the
  // handle goes before the loader it came from.
  AssetHandle handle_;
  std::shared_ptr<NullRenderDevice> device_ = std::make_shared<NullRenderDevice>();
};

TEST_F(TextureMaterials, InstancesShareOneUploadThatGoesWithTheLastOfThem) {
  const PrefabTemplate& prefab =
      LoadPrefab("Scene/stage_a.prefab",
                 Stage(R"({"color": [1, 1, 1], "texture": "Scene/Textures/ground.png", "textureScale": [2, 3],
                "textureOffset": [0.25, 0.5], "worldTiling": 4})"));
  GameObject* first = prefab.Instantiate();
  GameObject* second = prefab.Instantiate();
  // This shared pointer is an owner too, next to the two instances. It is why the texture outlives
  // both of them further down, until the reset.
  std::shared_ptr<Texture> tex = Floor(first)->sharedMaterial()->mainTexture();
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(Floor(second)->sharedMaterial()->mainTexture(), tex) << "one texture per image";
  EXPECT_EQ(tex->width(), 2);
  ASSERT_TRUE(tex->hasPixels());
  EXPECT_EQ((*tex->pixels())[0], 255);  // top-left red, rows from the top

  Step();
  // Two instances were drawn in this frame, so a count of 1 shows that uploads go by texture and
  // not by renderer.
  EXPECT_EQ(device_->imageUploads(), 1U);
  const DrawMaterial& m = FloorMaterial();
  EXPECT_TRUE(device_->IsLive(MainTex(m)));
  EXPECT_EQ(MainTex(m), tex->id());
  const auto st =
      std::find_if(m.colors.begin(), m.colors.end(), [](const auto& c) { return c.first == "_MainTex_ST"; });
  ASSERT_NE(st, m.colors.end());
  // Scale fills the first two components and offset the last two: [2, 3] and [0.25, 0.5] become
  // (2, 3, 0.25, 0.5).
  EXPECT_EQ(st->second, glm::vec4(2.0F, 3.0F, 0.25F, 0.5F));
  const auto tiling =
      std::find_if(m.floats.begin(), m.floats.end(), [](const auto& f) { return f.first == "_WorldTiling"; });
  ASSERT_NE(tiling, m.floats.end());
  EXPECT_FLOAT_EQ(tiling->second, 4.0F);

  // Another device: the old copy is freed there, the texture is uploaded again on the new one.
  auto other = std::make_shared<NullRenderDevice>();
  // No frame runs between this call and the next check, so the old device's copy has to be freed
  // by the switch itself.
  RenderContext::Current().SetDevice(other);
  EXPECT_EQ(device_->liveTextureCount(), 0U);
  Step();
  EXPECT_EQ(other->imageUploads(), 1U);
  EXPECT_EQ(other->liveTextureCount(), 1U);

  // Copied after the upload to the new device, because tex is reset before the last checks.
  const TextureId id = tex->id();
  GameObject::Destroy(first);
  Step();
  EXPECT_TRUE(other->IsLive(id)) << "the second instance still draws it";
  GameObject::Destroy(second);
  Step(2);  // destroyed at the end of a frame, freed at the next one
  EXPECT_TRUE(other->IsLive(id)) << "the test's own reference keeps it";
  // Released by its last owner: the device copy goes at the next frame.
  const std::weak_ptr<Texture> weak = tex;
  tex.reset();
  // The prefab is still loaded through handle_ at this point, so the expiry also shows that a
  // loaded prefab does not keep the texture alive by itself.
  EXPECT_TRUE(weak.expired());
  Step();
  EXPECT_EQ(other->liveTextureCount(), 0U);
  EXPECT_EQ(RenderContext::Current().deviceTextureCount(), 0U);
}

TEST_F(TextureMaterials, ImageThatCannotBeHadIsOneErrorAndTheSurfaceDrawsUntextured) {
  struct Case {
    const char* name;
    const char* path;
    const char* reason;
  };
  // The reasons are matched as substrings, and each one belongs to a different stage: finding the
  // file, decoding it, and resolving a path that climbs out with "..".
  const Case cases[] = {
      {"missing", "Scene/Textures/none.png", "not found in the resource roots"},
      {"not an image", "Scene/Textures/broken.png", "not a readable image"},
      {"outside the roots", "../outside.png", "would leave the resource roots"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Lines from the case before would otherwise spoil the count of exactly one.
    ClearLog();
    // Every case writes a prefab of its own, stage_0 to stage_2, and that path is one of the parts
    // the error has to contain.
    const std::string prefab_path = "Scene/stage_" + std::to_string(n++) + ".prefab";
    const PrefabTemplate& prefab =
        LoadPrefab(prefab_path, Stage(std::string(R"({"texture": ")") + c.path + R"("})"));
    GameObject* a = prefab.Instantiate();
    GameObject* b = prefab.Instantiate();
    Step();
    const std::vector<LogLine> lines = LogLines();
    // By now the prefab was loaded, instantiated twice and drawn once. A report made per instance
    // or per frame would give more than one line.
    ASSERT_EQ(lines.size(), 1U) << "one error, at load, not per instance";
    const std::string& text = lines[0].text;
    for (const std::string& part :
         {prefab_path, std::string("material 'ground'"), std::string(c.path), std::string(c.reason)}) {
      EXPECT_NE(text.find(part), std::string::npos) << text << "\nlacks " << part;
    }
    EXPECT_EQ(Floor(a)->sharedMaterial()->mainTexture(), nullptr);
    EXPECT_TRUE(MainTex(FloorMaterial()).IsNull());
    EXPECT_EQ(device_->lastFrame().passes[0].items.size(), 2U) << "both instances still draw";
    // Both stages must be gone before the next case, which expects exactly 2 items in the first
    // pass.
    GameObject::Destroy(a);
    GameObject::Destroy(b);
    Step();
  }
  EXPECT_EQ(device_->imageUploads(), 0U);
}

TEST_F(TextureMaterials, MaterialFileLoadsItsTextureSynchronously) {
  Write("Shaders/Ground.mat",
        std::string_view(R"({"shader": "Standard", "texture": "Scene/Textures/ground.png"})"));
  Write("Shaders/Lost.mat",
        std::string_view(R"({"shader": "Standard", "texture": "Scene/Textures/none.png"})"));
  const auto ground = LoadMaterialFile(loader_, "Shaders/Ground.mat", "Ground");
  ASSERT_NE(ground, nullptr);
  ASSERT_NE(ground->mainTexture(), nullptr);
  EXPECT_EQ(ground->mainTexture()->height(), 2);
  // The first material still holds the texture while the second load runs, so both loads must end
  // up with the same object.
  EXPECT_EQ(LoadMaterialFile(loader_, "Shaders/Ground.mat", "Ground")->mainTexture(), ground->mainTexture())
      << "one texture per loaded image";
  EXPECT_TRUE(LogLines().empty());

  const auto lost = LoadMaterialFile(loader_, "Shaders/Lost.mat", "Lost");
  ASSERT_NE(lost, nullptr) << "a missing texture leaves the material untextured";
  EXPECT_EQ(lost->mainTexture(), nullptr);
  ASSERT_EQ(LogLines().size(), 1U);
  const std::string text = LogLines()[0].text;
  for (const char* part : {"Shaders/Lost.mat", "material 'Lost'", "Scene/Textures/none.png"}) {
    EXPECT_NE(text.find(part), std::string::npos) << text;
  }
  // A missing material file gives no material at all, unlike a missing texture, which only leaves
  // the material without one.
  EXPECT_EQ(LoadMaterialFile(loader_, "Shaders/None.mat", "None"), nullptr);
  EXPECT_TRUE(LogContains("Shaders/None.mat"));
}

// Needs neither the fixture nor a device, since values are checked while the properties are turned
// into a material.
TEST(TextureMaterialProperties, BadTextureValuesNameTheProperty) {
  struct Case {
    const char* json;
    const char* message;
  };
  // A value of the wrong type is reported under its bare key, as in 'texture'. Values with the
  // right type but a wrong length or range are reported under the full path, as in
  // 'materials.wall.textureScale'.
  const Case cases[] = {
      {R"({"texture": ""})", "property 'materials.wall.texture': the path is empty"},
      {R"({"texture": 3})", "property 'texture': expected a string"},
      {R"({"textureScale": [2]})", "property 'materials.wall.textureScale': expected 2 numbers"},
      {R"({"textureOffset": [0, 0, 1]})", "property 'materials.wall.textureOffset'"},
      {R"({"worldTiling": -1})", "property 'materials.wall.worldTiling'"},
  };
  for (const Case& c : cases) {
    // Parsing happens inside the lambda as well, so an error thrown at either step reaches the
    // matcher.
    EXPECT_THAT([&] { MaterialFromProperties(PropertyReader::Parse(c.json, "test.prefab"), "wall"); },
                ::testing::ThrowsMessage<AssetError>(::testing::HasSubstr(c.message)));
  }
}

}  // namespace
}  // namespace eng::test
