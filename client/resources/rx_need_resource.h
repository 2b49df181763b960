// Requesters that finish a reactive stream: RxNeedResource<T> yields the loaded resource as T,
// RxNeedResourceSceneObject a new instance of a loaded template. The subject replays, so a
// subscriber that comes after the load still gets the value or the error.
#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include <glm/vec3.hpp>

#include "client/resources/i_need_resource.h"
#include "engine/rx/subject.h"

namespace game {

namespace detail {
// The cached resource of (url, typeRes); empty when not cached.
ResObject CachedResource(const std::string& url, ResLoadType typeRes);
std::string ResCastError(const std::string& url, ResLoadType typeRes, const std::type_info& wanted);
}  // namespace detail

template <class V>
class RxNeedResourceBase : public INeedResource {
 public:
  RxNeedResourceBase(std::string url, ResLoadType typeRes) : url_(std::move(url)), typeRes_(typeRes) {}

  eng::rx::Observable<V> AsObservable() const { return subject_.AsObservable(); }
  const std::string& url() const { return url_; }
  ResLoadType typeRes() const { return typeRes_; }

  void OnError(IResLoadMsg& /*msg*/) override {
    subject_.OnError(std::make_exception_ptr(std::runtime_error("load res " + url_ + "error")));
  }

 protected:
  void Emit(const V& value) {
    subject_.OnNext(value);
    subject_.OnCompleted();
  }
  void Fail(const std::string& text) { subject_.OnError(std::make_exception_ptr(std::runtime_error(text))); }

  std::string url_;
  ResLoadType typeRes_;
  eng::rx::ReplaySubject<V> subject_{1};
};

template <class T>
class RxNeedResource : public RxNeedResourceBase<std::shared_ptr<T>> {
 public:
  using RxNeedResourceBase<std::shared_ptr<T>>::RxNeedResourceBase;

  // Fetches the resource from the cache again and yields it as T; another type fails the stream.
  void OnLoaded(IResLoadMsg& /*msg*/) override {
    std::shared_ptr<T> value = detail::CachedResource(this->url_, this->typeRes_).template As<T>();
    if (value == nullptr) {
      this->Fail(detail::ResCastError(this->url_, this->typeRes_, typeid(T)));
      return;
    }
    this->Emit(value);
  }
};

class RxNeedResourceSceneObject : public RxNeedResourceBase<SceneObject> {
 public:
  RxNeedResourceSceneObject(std::string url, ResLoadType typeRes, std::optional<glm::vec3> bornPos)
      : RxNeedResourceBase(std::move(url), typeRes), bornPos_(bornPos) {}
  // Yields a new instance at bornPos (the origin without one); fails when none can be made.
  void OnLoaded(IResLoadMsg& msg) override;

 private:
  std::optional<glm::vec3> bornPos_;
};

}  // namespace game
