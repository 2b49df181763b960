// UI package loading: description, toolkit hand-over, atlas files in turn.
#include "client/resources/res_load_msg_ui_package.h"

#include <exception>
#include <optional>
#include <string_view>

#include "client/diagnostics/log_w.h"
#include "client/resources/res_assets.h"

namespace game {

namespace {

// Atlas names from the toolkit are file names inside the package's folder.
std::string AtlasPath(const std::string& load_url, const std::string& file) {
  // A name with a slash is taken as a complete path. Otherwise the package's folder is put in
  // front: "Wdg/Main" and "Main_atlas0.png" give "Wdg/Main_atlas0.png".
  if (file.find('/') != std::string::npos) { return file; }
  const size_t slash = load_url.rfind('/');
  return slash == std::string::npos ? file : load_url.substr(0, slash + 1) + file;
}

// Makes the atlas map's key, both when storing and when looking up, so "Main_atlas0.png" and
// "Main_atlas0" meet at the same entry. A name without a dot is kept whole.
std::string CutAtFirstDot(const std::string& name) { return name.substr(0, name.find('.')); }

}  // namespace

void ResLoadMsgUiPackage::StartLoad() {
  LogW::Info("start to load url:{0}", LoadURL_);
  // The callback holds only a weak reference, so a pending load does not keep the message alive,
  // and a completion after its end does nothing.
  std::weak_ptr<AbsResLoadMsg> weak = weak_from_this();
  resourceLoader_ = ResAssets::Inst()->Loader().LoadAsync(
      LoadURL_ + "_wdg.bytes", eng::AssetKind::Bytes, [weak](const eng::AssetHandle& handle) {
        if (const auto self = std::static_pointer_cast<ResLoadMsgUiPackage>(weak.lock())) {
          self->OnDescriptionLoaded(handle);
        }
      });
}

void ResLoadMsgUiPackage::OnDescriptionLoaded(const eng::AssetHandle& handle) {
  LogW::Info("complete load url:{0}", LoadURL_);
  const std::string source = LoadURL_ + "_wdg.bytes";
  if (!handle.IsLoaded()) {
    FailLoad(handle.Error());
    return;
  }
  const UiPackageHooks& hooks = UiPackageBridge::Get();
  // Both hooks are checked up front, although addPackage is needed only after the atlases, so no
  // atlas is loaded in vain.
  if (!hooks.dependencyFiles || !hooks.addPackage) {
    FailLoad(source + ": no UI toolkit is registered to read the package");
    return;
  }
  const auto bytes = handle.Get<eng::BytesAsset>();
  // The view does not own its text; the local bytes handle keeps it valid during the hook call.
  const std::string_view text(bytes ? reinterpret_cast<const char*>(bytes->bytes().data()) : "",
                              bytes ? bytes->bytes().size() : 0);
  std::string error;
  std::optional<std::vector<std::string>> files;
  try {
    files = hooks.dependencyFiles(text, source, &error);
  } catch (const std::exception& e) { error = source + ": " + e.what(); }
  // Covers a refusal as well as an exception, which leaves files unset. An empty list is no
  // failure: LoadNextAtlas then goes straight to the toolkit.
  if (!files) {
    FailLoad(error.empty() ? source + ": the UI toolkit refused the description" : error);
    return;
  }
  pending_files_ = std::move(*files);
  if (pending_files_.size() > 1) { LogW::Warning("UI package:{0} is more than 1 altas", URL_); }
  LoadNextAtlas();
}

void ResLoadMsgUiPackage::LoadNextAtlas() {
  if (pending_files_.empty()) {
    AddToToolkit();
    return;
  }
  // Files are taken from the back, one at a time, and each completion starts the next: a list of
  // a, b loads b, then a.
  const std::string file = pending_files_.back();
  pending_files_.pop_back();
  const std::string path = AtlasPath(LoadURL_, file);
  LogW::Info("start to load file url:{0}", path);
  std::weak_ptr<AbsResLoadMsg> weak = weak_from_this();
  // A file that fails to load does not stop the package: the toolkit then gets nothing for it.
  // Files reach the toolkit as their encoded bytes.
  resourceLoaderAtlas_[CutAtFirstDot(file)] = ResAssets::Inst()->Loader().LoadAsync(
      path, eng::AssetKind::Bytes, [weak, path](const eng::AssetHandle&) {
        if (const auto self = std::static_pointer_cast<ResLoadMsgUiPackage>(weak.lock())) {
          LogW::Info("complete load file url:{0}", path);
          self->LoadNextAtlas();
        }
      });
}

void ResLoadMsgUiPackage::AddToToolkit() {
  const std::string source = LoadURL_ + "_wdg.bytes";
  std::weak_ptr<AbsResLoadMsg> weak = weak_from_this();
  // Should the toolkit call this once the message is gone, it gets an empty UiPackageFile.
  const UiPackageFileLoader load_file = [weak](const std::string& name, const std::string& extension,
                                               const std::string& type) -> UiPackageFile {
    const auto self = std::static_pointer_cast<ResLoadMsgUiPackage>(weak.lock());
    if (self == nullptr) { return {}; }
    return self->LoadResource(name, extension, type);
  };
  std::string error;
  eng::ui::UIPackage* package = nullptr;
  try {
    package = UiPackageBridge::Get().addPackage(LoadURL_, load_file, &error);
  } catch (const std::exception& e) { error = source + ": " + e.what(); }
  // A thrown exception also ends here, since package is then still null and error holds its text.
  if (package == nullptr) {
    FailLoad(error.empty() ? source + ": the UI toolkit refused the package" : error);
    return;
  }
  OnLoadComplete(true, ResObject(package));
}

UiPackageFile ResLoadMsgUiPackage::LoadResource(const std::string& name, const std::string& extension,
                                                const std::string& /*type*/) {
  UiPackageFile file;
  file.destroyMethod = UiDestroyMethod::None;  // this message owns the objects
  // Any request for this extension gets the description file, whatever the name.
  if (extension == ".bytes") {
    file.object = resourceLoader_.GetAsset();
    return file;
  }
  // The search starts at index 1, so "Main_atlas0!a" matches but a name that merely begins with
  // "!a" does not.
  if (name.find("!a", 1) != std::string::npos) {
    return file;  // alpha companions are not supplied
  }
  LogW::Info("~~~~~~~~~~~~~~~ url is:{0}, extension:{1}", name, extension);
  // Uses find rather than operator[], so an unknown name adds no empty entry to the map.
  if (const auto it = resourceLoaderAtlas_.find(CutAtFirstDot(name)); it != resourceLoaderAtlas_.end()) {
    file.object = it->second.GetAsset();
  }
  return file;
}

void ResLoadMsgUiPackage::Dispose() {
  AbsResLoadMsg::Dispose();
  // The atlas handles are kept until here because LoadResource hands out their objects with
  // destroyMethod None, leaving their release to this message.
  for (auto& [key, handle] : resourceLoaderAtlas_) { handle.Release(); }
  resourceLoaderAtlas_.clear();
  pending_files_.clear();
}

}  // namespace game
