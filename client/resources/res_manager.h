// The one front for packaged resources, asked for by kind and short name. A cached resource is
// answered at once; otherwise the request goes to the load manager and the requester is called
// back when the load ends. The cache holds every successful message by kind, then name, until
// ClearRes. Main thread only.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include <glm/vec3.hpp>

#include "client/core/singleton.h"
#include "client/resources/i_need_resource.h"
#include "client/resources/rx_need_resource.h"
#include "client/resources/ui_package_bridge.h"
#include "engine/rx/observable.h"

namespace eng {
class GameObject;
class Transform;
}  // namespace eng

namespace game {

class ResManager : public Singleton<ResManager> {
 public:
  // Cached: the resource, and the requester is not called. Else empty; the load is requested
  // and the requester (may be null) is called later.
  ResObject GetRes(const std::string& url, ResLoadType typeRes, NeedResourcePtr needResource);
  // The requester is not owned: it must outlive the load (module singletons do).
  ResObject GetRes(const std::string& url, ResLoadType typeRes, INeedResource* needResource);
  ResObject GetRes(const std::string& url, ResLoadType typeRes, std::nullptr_t) {
    return GetRes(url, typeRes, NeedResourcePtr());
  }

  // Templates: the request form, and the cache-only look-up (null when not cached or not a prefab).
  std::shared_ptr<eng::PrefabAsset> GetPrefabGO(const std::string& abName, ResLoadType typeRes,
                                                NeedResourcePtr needResource);
  std::shared_ptr<eng::PrefabAsset> GetPrefabGO(const std::string& abName, ResLoadType typeRes) const;

  // New instances of a template, in the current world; null when the template is not there
  // (or an instance cannot be built, which is logged). Raw pointers are for this call only.
  eng::GameObject* GetNewPrefabGO(const std::string& abName, ResLoadType typeRes,
                                  NeedResourcePtr needResource);
  eng::GameObject* GetNewPrefabGO(const std::string& abName, ResLoadType typeRes);
  // At a world position with no rotation.
  eng::GameObject* GetNewPrefabGO(const std::string& abName, ResLoadType typeRes, const glm::vec3& position);
  // Sets the cached template's own scale to (scale, scale, scale) first: later instances keep it.
  eng::GameObject* GetNewPrefabGO(const std::string& abName, ResLoadType typeRes, const glm::vec3& position,
                                  float scale);
  void DestroyNewPrefabGO(eng::GameObject* go);
  void DestroyNewPrefabGO(eng::Transform* trans);

  std::shared_ptr<eng::TextureAsset> GetTexture(const std::string& url, ResLoadType typeRes,
                                                NeedResourcePtr needResource);
  std::shared_ptr<eng::TextureAsset> GetTexture(const std::string& url, ResLoadType typeRes) const;

  // UI package items, through the UI toolkit's hooks (empty results without a toolkit).
  std::string GetUIItemURL(const std::string& resname, const std::string& package) const;
  std::shared_ptr<eng::ui::UIObject> GetUINewGObject(const std::string& resname,
                                                     const std::string& package) const;
  std::shared_ptr<eng::ui::UIComponent> GetUINewCom(const std::string& resname,
                                                    const std::string& package) const;
  void DestroyUINewGObject(const std::shared_ptr<eng::ui::UIObject>& gob) const;

  // Disposes and forgets the cached message of (url, typeRes); for UI and UI_Gun also removes
  // the toolkit's package named url, cached or not.
  void ClearRes(const std::string& url, ResLoadType typeRes);
  // Frees loaded files no handle refers to any more.
  void KResourceModuleCollect();
  // Stores a finished message under its short name (replacing any entry of that name).
  void AddRes(const std::string& url, std::shared_ptr<IResLoadMsg> msg, ResLoadType typeRes);
  // The cached message, or null.
  std::shared_ptr<IResLoadMsg> GetCachedMsg(const std::string& url, ResLoadType typeRes) const;
  size_t CachedCount(ResLoadType typeRes) const;

  // The resource as T once, then completion, in the update one frame after it is there; fails
  // with "load res <url>error" when the load fails, or with a cast error for another type.
  template <class T>
  eng::rx::Observable<std::shared_ptr<T>> GetResAsObservable(const std::string& url, ResLoadType typeRes) {
    auto need = std::make_shared<RxNeedResource<T>>(url, typeRes);
    return StartRx(need, url, typeRes);
  }
  // A new instance at bornPos (the origin without one), one frame after the template is there.
  eng::rx::Observable<SceneObject> GetNewSceneObjectAsObservable(
      const std::string& url, ResLoadType typeRes, std::optional<glm::vec3> bornPos = std::nullopt);

 private:
  template <class N>
  auto StartRx(const std::shared_ptr<N>& need, const std::string& url, ResLoadType typeRes) {
    if (GetRes(url, typeRes, need)) {
      if (const auto msg = GetCachedMsg(url, typeRes)) { need->OnLoaded(*msg); }
    }
    return need->AsObservable().DelayFrame(1);
  }
  eng::GameObject* Instantiate(const std::string& abName, ResLoadType typeRes,
                               std::optional<glm::vec3> position, std::optional<float> scale);

  std::map<ResLoadType, std::unordered_map<std::string, std::shared_ptr<IResLoadMsg>>> cacheDict_;
};

}  // namespace game
