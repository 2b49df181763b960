// The resource cache, template instancing, clearing and the reactive forms.
#include "client/resources/res_manager.h"

#include <exception>

#include <glm/gtc/quaternion.hpp>

#include "client/diagnostics/log_w.h"
#include "client/diagnostics/type_name.h"
#include "client/resources/res_assets.h"
#include "client/resources/res_load_msg_manager.h"
#include "client/resources/ui_package_bridge.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"

namespace game {

namespace detail {

// Lives in this source file because res_manager.h includes rx_need_resource.h, so the templates
// there reach the cache through this function without including the manager back. The bare nullptr
// picks the nullptr_t overload. On a miss this is more than a look-up: GetRes also sends a load,
// with no requester to answer.
ResObject CachedResource(const std::string& url, ResLoadType typeRes) {
  return ResManager::Inst()->GetRes(url, typeRes, nullptr);
}

// For url "a", kind Effect and a wanted type T the text reads "load res a (Effect): cast error:
// not a T". The kind name is a string_view, so it is turned into a std::string before it can be
// joined with +.
std::string ResCastError(const std::string& url, ResLoadType typeRes, const std::type_info& wanted) {
  return "load res " + url + " (" + std::string(ResLoadTypeName(typeRes)) + "): cast error: not a " +
         ReadableTypeName(wanted);
}

}  // namespace detail

// [SECTION] requests and the cache

ResObject ResManager::GetRes(const std::string& url, ResLoadType typeRes, NeedResourcePtr needResource) {
  auto& byName = cacheDict_[typeRes];
  if (const auto it = byName.find(url); it != byName.end()) { return it->second->Resource(); }
  // The result below is empty even when a synchronous kind finishes inside this call. The
  // requester has then already been answered, so a caller that acts on a non-empty result and also
  // in its callback handles each request once.
  ResLoadMsgManager::Inst()->SendLoadMsg(url, typeRes, std::move(needResource));
  return {};
}

// A null pointer becomes an empty NeedResourcePtr, so no wrapper is ever built around null.
ResObject ResManager::GetRes(const std::string& url, ResLoadType typeRes, INeedResource* needResource) {
  return GetRes(url, typeRes, needResource == nullptr ? NeedResourcePtr() : Unowned(needResource));
}

void ResManager::AddRes(const std::string& url, std::shared_ptr<IResLoadMsg> msg, ResLoadType typeRes) {
  // GetRes answers from whatever entry it finds here without looking at its state, so only a
  // message that loaded successfully may be stored.
  cacheDict_[typeRes][url] = std::move(msg);
}

// Uses find, not operator[], so asking neither creates an entry for the kind nor starts a load.
std::shared_ptr<IResLoadMsg> ResManager::GetCachedMsg(const std::string& url, ResLoadType typeRes) const {
  const auto dict = cacheDict_.find(typeRes);
  if (dict == cacheDict_.end()) { return nullptr; }
  const auto it = dict->second.find(url);
  return it == dict->second.end() ? nullptr : it->second;
}

size_t ResManager::CachedCount(ResLoadType typeRes) const {
  const auto dict = cacheDict_.find(typeRes);
  return dict == cacheDict_.end() ? 0 : dict->second.size();
}

void ResManager::ClearRes(const std::string& url, ResLoadType typeRes) {
  const auto dict = cacheDict_.find(typeRes);
  if (dict == cacheDict_.end()) { return; }
  if (const auto it = dict->second.find(url); it != dict->second.end()) {
    // The message is moved out and its entry erased before Dispose runs, so a look-up made during
    // disposal can no longer return it. The local pointer keeps the object alive until Dispose has
    // returned.
    const std::shared_ptr<IResLoadMsg> msg = std::move(it->second);
    dict->second.erase(it);
    msg->Dispose();
  }
  if (typeRes == ResLoadType::UI || typeRes == ResLoadType::UI_Gun) {
    // The package sits in the toolkit's own registry, so it is removed through the hook, which is
    // unset when there is no toolkit.
    if (const auto& remove = UiPackageBridge::Get().removePackage) { remove(url); }
  }
}

// Call it after ClearRes: a message still in the cache keeps its asset referenced, and such files
// are not freed.
void ResManager::KResourceModuleCollect() { ResAssets::Inst()->Collect(); }

// [SECTION] templates and instances

std::shared_ptr<eng::PrefabAsset> ResManager::GetPrefabGO(const std::string& abName, ResLoadType typeRes,
                                                          NeedResourcePtr needResource) {
  // Null has two meanings here: the template is not cached yet and the requester will be called,
  // or the cached resource is no prefab and no call follows.
  return GetRes(abName, typeRes, std::move(needResource)).As<eng::PrefabAsset>();
}

std::shared_ptr<eng::PrefabAsset> ResManager::GetPrefabGO(const std::string& abName,
                                                          ResLoadType typeRes) const {
  const auto msg = GetCachedMsg(abName, typeRes);
  return msg == nullptr ? nullptr : msg->Resource().As<eng::PrefabAsset>();
}

// The common end of the GetNewPrefabGO forms. It works from the cache alone, so a template that is
// not there gives null and no load is requested.
eng::GameObject* ResManager::Instantiate(const std::string& abName, ResLoadType typeRes,
                                         std::optional<glm::vec3> position, std::optional<float> scale) {
  const std::shared_ptr<eng::PrefabAsset> prefab = GetPrefabGO(abName, typeRes);
  if (prefab == nullptr) { return nullptr; }
  // This writes to the shared template, not to the instance. After a call with scale 2 the root
  // stays at (2, 2, 2), and a later call without a scale is built from that.
  if (scale) { prefab->prefab().root().scale = glm::vec3(*scale); }
  eng::InstantiateOptions options;
  if (position) {
    options.position = *position;
    // glm's constructor takes w first, so (1, 0, 0, 0) is the identity rotation. Without a
    // position neither option is touched and the defaults of InstantiateOptions apply.
    options.rotation = glm::quat(1.0F, 0.0F, 0.0F, 0.0F);
  }
  // A failed build becomes a log entry and null, so callers have one failure result to check.
  try {
    return prefab->prefab().Instantiate(options);
  } catch (const std::exception& e) {
    LogW::Error("Instantiate failed: {0} ({1}): {2}", abName, ResLoadTypeName(typeRes), e.what());
    return nullptr;
  }
}

eng::GameObject* ResManager::GetNewPrefabGO(const std::string& abName, ResLoadType typeRes,
                                            NeedResourcePtr needResource) {
  // On a miss this sends the request and returns null; the requester has to ask again for its
  // instance once it is called. On a hit the requester is dropped uncalled and the instance is
  // made below.
  if (GetPrefabGO(abName, typeRes, std::move(needResource)) == nullptr) { return nullptr; }
  return Instantiate(abName, typeRes, std::nullopt, std::nullopt);
}

eng::GameObject* ResManager::GetNewPrefabGO(const std::string& abName, ResLoadType typeRes) {
  return Instantiate(abName, typeRes, std::nullopt, std::nullopt);
}

eng::GameObject* ResManager::GetNewPrefabGO(const std::string& abName, ResLoadType typeRes,
                                            const glm::vec3& position) {
  return Instantiate(abName, typeRes, position, std::nullopt);
}

eng::GameObject* ResManager::GetNewPrefabGO(const std::string& abName, ResLoadType typeRes,
                                            const glm::vec3& position, float scale) {
  return Instantiate(abName, typeRes, position, scale);
}

void ResManager::DestroyNewPrefabGO(eng::GameObject* go) {
  if (go != nullptr) { eng::GameObject::Destroy(go); }
}

void ResManager::DestroyNewPrefabGO(eng::Transform* trans) {
  // Destroys the whole object that owns the transform.
  if (trans != nullptr) { eng::GameObject::Destroy(trans->gameObject()); }
}

// [SECTION] textures

std::shared_ptr<eng::TextureAsset> ResManager::GetTexture(const std::string& url, ResLoadType typeRes,
                                                          NeedResourcePtr needResource) {
  // As with templates, null means either not loaded yet or not a texture.
  return GetRes(url, typeRes, std::move(needResource)).As<eng::TextureAsset>();
}

std::shared_ptr<eng::TextureAsset> ResManager::GetTexture(const std::string& url, ResLoadType typeRes) const {
  const auto msg = GetCachedMsg(url, typeRes);
  return msg == nullptr ? nullptr : msg->Resource().As<eng::TextureAsset>();
}

// [SECTION] UI package items

std::string ResManager::GetUIItemURL(const std::string& resname, const std::string& package) const {
  const auto& hook = UiPackageBridge::Get().itemURL;
  // An unset hook yields an empty string, so callers need no check for a toolkit of their own.
  return hook ? hook(resname, package) : std::string();
}

std::shared_ptr<eng::ui::UIObject> ResManager::GetUINewGObject(const std::string& resname,
                                                               const std::string& package) const {
  const auto& hook = UiPackageBridge::Get().createObject;
  return hook ? hook(resname, package) : nullptr;
}

std::shared_ptr<eng::ui::UIComponent> ResManager::GetUINewCom(const std::string& resname,
                                                              const std::string& package) const {
  const auto& hook = UiPackageBridge::Get().createComponent;
  return hook ? hook(resname, package) : nullptr;
}

void ResManager::DestroyUINewGObject(const std::shared_ptr<eng::ui::UIObject>& gob) const {
  const auto& hook = UiPackageBridge::Get().disposeObject;
  if (hook && gob) { hook(gob); }
}

// [SECTION] reactive forms

eng::rx::Observable<SceneObject> ResManager::GetNewSceneObjectAsObservable(const std::string& url,
                                                                           ResLoadType typeRes,
                                                                           std::optional<glm::vec3> bornPos) {
  // The instance is made once, when the template is there, and not once per subscriber: the
  // subject replays the same SceneObject to later ones. It is made even if nobody subscribes.
  auto need = std::make_shared<RxNeedResourceSceneObject>(url, typeRes, bornPos);
  return StartRx(need, url, typeRes);
}

void RxNeedResourceSceneObject::OnLoaded(IResLoadMsg& /*msg*/) {
  // The instance comes from the cache, not from the message, so the message must be stored with
  // AddRes before this is called. A position is always passed, so the identity rotation is applied
  // even when bornPos_ is empty.
  eng::GameObject* go =
      ResManager::Inst()->GetNewPrefabGO(url_, typeRes_, bornPos_.value_or(glm::vec3(0.0F)));
  // Null covers a template missing from the cache, a resource of another type and a build that
  // threw; only the last leaves details in the log.
  if (go == nullptr) {
    Fail("load res " + url_ + " (" + std::string(ResLoadTypeName(typeRes_)) +
         "): no scene object template to instance");
    return;
  }
  // Subscribers get the value a frame later, so it travels as a handle and not as the raw pointer.
  Emit(SceneObject(go));
}

}  // namespace game
