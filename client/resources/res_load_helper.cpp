// The kind table: load paths and message classes.
#include "client/resources/res_load_helper.h"

#include "client/resources/res_load_msg_ab.h"
#include "client/resources/res_load_msg_bin.h"
#include "client/resources/res_load_msg_config.h"
#include "client/resources/res_load_msg_texture.h"
#include "client/resources/res_load_msg_ui_package.h"

namespace game {

// Maps each resource kind to a printable name, a load path and a new load message.
// ResLoadMsgManager asks for the path first, uses it as the key that merges equal requests, and
// asks for a message only when that key is new. The path matters again later, since ResLoadMsgAB
// picks its asset kind from the extension added here. The three switches are independent, so a new
// kind has to be considered in each.
std::string_view ResLoadTypeName(ResLoadType type) {
  switch (type) {
    case ResLoadType::UI:
      return "UI";
    case ResLoadType::UI_Gun:
      return "UI_Gun";
    case ResLoadType::UI_Bullet:
      return "UI_Bullet";
    case ResLoadType::UI_Net:
      return "UI_Net";
    case ResLoadType::Effect:
      return "Effect";
    case ResLoadType::Anim:
      return "Anim";
    case ResLoadType::Bullets:
      return "Bullets";
    case ResLoadType::Player:
      return "Player";
    case ResLoadType::Enemies:
      return "Enemies";
    case ResLoadType::Weapons:
      return "Weapons";
    case ResLoadType::Scene:
      return "Scene";
    case ResLoadType::Fish:
      return "Fish";
    case ResLoadType::Camera:
      return "Camera";
    case ResLoadType::Texture:
      return "Texture";
    case ResLoadType::Config:
      return "Config";
    case ResLoadType::Shader:
      return "Shader";
    case ResLoadType::Audio:
      return "Audio";
    case ResLoadType::BinSync:
      return "BinSync";
    case ResLoadType::AB:
      return "AB";
  }
  // Reached only by a value that matches no case. Without a default, compilers that warn about
  // switches can point out a forgotten enumerator.
  return "ResLoadType(?)";
}

// Expects the short name and does not check for an existing folder or extension: Fish with
// "Fish/a.prefab" would give "Fish/Fish/a.prefab.prefab".
std::string ResLoadHelper::GetURLByTypeResource(ResLoadType typeRes, const std::string& url) const {
  switch (typeRes) {
    case ResLoadType::UI:
      // The UI kinds get no extension because their message appends its own suffix: "Main" becomes
      // "Wdg/Main", then "Wdg/Main_wdg.bytes".
      return "Wdg/" + url;
    case ResLoadType::UI_Gun:
      return "Cannons/" + url;
    case ResLoadType::UI_Bullet:
      return "Bullet/" + url;
    case ResLoadType::UI_Net:
      return "Net/" + url;
    case ResLoadType::Effect:
      return "Effect/" + url + ".prefab";
    case ResLoadType::Anim:
      return "Anims/" + url + ".anim";
    case ResLoadType::Bullets:
      return "Bullets/" + url + ".prefab";
    case ResLoadType::Player:
      return "Player/" + url + ".prefab";
    case ResLoadType::Enemies:
      return "Enemies/" + url + ".prefab";
    case ResLoadType::Weapons:
      return "Weapons/" + url + ".prefab";
    case ResLoadType::Scene:
      return "Scene/" + url + ".prefab";
    case ResLoadType::Fish:
      return "Fish/" + url + ".prefab";
    case ResLoadType::Camera:
      return "Scene/" + url + ".prefab";  // same folder as Scene
    case ResLoadType::Texture:
      return "Images/" + url;
    case ResLoadType::Config:
      // Serves only as the request's key; the config message builds its file paths from the table
      // list.
      return url;
    case ResLoadType::Shader:
      return url;
    case ResLoadType::Audio:
      return "Music/" + url + ".mp3";
    case ResLoadType::BinSync:
      return "Bin/" + url + ".bin";
    case ResLoadType::AB:
      return url + ".prefab";
  }
  return url;
}

std::shared_ptr<IResLoadMsg> ResLoadHelper::CreateLoadMsg(ResLoadType typeRes) const {
  switch (typeRes) {
    case ResLoadType::UI:
    case ResLoadType::UI_Gun:
    case ResLoadType::UI_Bullet:
    case ResLoadType::UI_Net:
      return std::make_shared<ResLoadMsgUiPackage>();
    case ResLoadType::Texture:
      return std::make_shared<ResLoadMsgTexture>();
    case ResLoadType::Config:
      return std::make_shared<ResLoadMsgConfig>();
    case ResLoadType::BinSync:
      return std::make_shared<ResLoadMsgBin>();
    // Templates, clips, sounds and shaders share this class, as do unknown values.
    default:
      return std::make_shared<ResLoadMsgAB>();
  }
}

}  // namespace game
