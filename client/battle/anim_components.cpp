// Clip and controller files read synchronously through the client's asset loader (cached by
// path), parsed, and handed to the engine's animation components.
#include "client/battle/anim_components.h"

#include <exception>
#include <string>

#include "client/resources/res_assets.h"
#include "engine/anim/animation_clip.h"
#include "engine/anim/animator_controller.h"
#include "engine/assets/asset_error.h"
#include "engine/assets/property_reader.h"

namespace game {

namespace {

// Fills animation components from a prefab's properties. Both ReadProperties methods take file
// paths from the properties, load each text with ReadText and parse it inside Parsed. A failure in
// either step surfaces as an AssetError that names the property, such as clips[1] for the second
// path.
std::string ReadText(const std::string& property, const std::string& path) {
  const eng::AssetHandle handle = ResAssets::Inst()->Loader().LoadSync(path, eng::AssetKind::Text);
  const auto text = handle.Get<eng::TextAsset>();
  if (text == nullptr) {
    throw eng::AssetError("property '" + property +
                          "': " + (handle.Error().empty() ? "cannot read '" + path + "'" : handle.Error()));
  }
  return text->text();
}

// An AssetError passes through unchanged; any other std::exception is rethrown as one, with the
// property name in front.
template <class Fn>
auto Parsed(const std::string& property, Fn&& fn) {
  try {
    return fn();
  } catch (const eng::AssetError&) { throw; } catch (const std::exception& e) {
    throw eng::AssetError("property '" + property + "': " + e.what());
  }
}

}  // namespace

void PrefabAnimation::ReadProperties(const eng::PropertyReader& props) {
  const std::vector<std::string> paths = props.GetStrings("clips");
  std::vector<eng::AnimationClipPtr> clips;
  for (size_t i = 0; i < paths.size(); ++i) {
    const std::string property = "clips[" + std::to_string(i) + "]";
    const std::string text = ReadText(property, paths[i]);
    clips.push_back(Parsed(property, [&] {
      return std::make_shared<const eng::AnimationClip>(eng::AnimationClip::Parse(text, paths[i]));
    }));
  }
  // Clips are added only once all have parsed, so a bad file throws before the component gains
  // any.
  for (const auto& clip : clips) { AddClip(clip); }
  // A missing 'clip' falls back to the first in the list, while a present but empty one sets no
  // default.
  if (props.Has("clip")) {
    const std::string name = props.GetString("clip");
    if (!name.empty()) {
      const eng::AnimationClip* found = GetClip(name);
      if (found == nullptr) {
        throw eng::AssetError("property 'clip': no clip named '" + name + "' in 'clips'");
      }
      // GetClip returns a raw pointer and SetClip is given the shared one, so the match is made by
      // address.
      for (const auto& clip : clips) {
        if (clip.get() == found) { SetClip(clip); }
      }
    }
  } else if (!clips.empty()) {
    SetClip(clips.front());
  }
  SetPlayAutomatically(props.GetBool("playAutomatically", true));
  SetSpeed(props.GetFloat("speed", 1.0F));
}

void PrefabAnimator::ReadProperties(const eng::PropertyReader& props) {
  // Without a controller property only the speed is set.
  if (props.Has("controller")) {
    const std::string path = props.GetString("controller");
    const std::string text = ReadText("controller", path);
    SetController(Parsed("controller", [&] { return eng::AnimatorController::Parse(text, path); }));
  }
  SetSpeed(props.GetFloat("speed", 1.0F));
}

}  // namespace game
