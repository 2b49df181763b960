// Turns package items into objects: images, movie clips and components with their children,
// controllers, relations and transitions. A child whose item is missing or of the wrong kind is
// logged and skipped; a component that contains itself is cut off instead of recursing.
#include "engine/ui/ui_package_builder.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/log/log.h"
#include "engine/ui/controller.h"
#include "engine/ui/package_item.h"
#include "engine/ui/transition.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_graph.h"
#include "engine/ui/ui_group.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_list.h"
#include "engine/ui/ui_loader.h"
#include "engine/ui/ui_movie_clip.h"
#include "engine/ui/ui_object_factory.h"
#include "engine/ui/ui_package.h"
#include "engine/ui/ui_progress_bar.h"
#include "engine/ui/ui_root.h"
#include "engine/ui/ui_text_field.h"

namespace eng::ui {

namespace {

// Items being built, innermost last: a component that contains itself (directly, through a
// list's items or through another package) is cut off instead of recursing forever.
std::vector<const PackageItem*>& BuildStack() {
  // One stack for the process, used without a lock, so builds must not run on two threads at once.
  static std::vector<const PackageItem*> stack;
  return stack;
}

// Needed ahead of its definition because the calls form a cycle: BuildItem, BuildComponent,
// BuildChild and back to BuildItem.
UIObjectPtr BuildItem(const PackageItem& item);

// A URL can reach any registered package, while bare text is looked up in the owner's package, by
// name and then by id. Null when nothing matches.
const PackageItem* ResolveSrc(const PackageItem& owner_item, const std::string& src) {
  if (src.rfind("ui://", 0) == 0) { return UIPackage::GetItemByURL(src); }
  return owner_item.owner != nullptr ? owner_item.owner->FindItem(src) : nullptr;
}

// Size, position, tooltips and colour are applied only when the description gave them, so a child
// without 'size' keeps the size its item gave it. The other fields are always written, with the
// parser's defaults if need be.
void ApplyCommon(UIObject& obj, const ChildDesc& d) {
  obj.SetName(d.name);
  if (d.size) { obj.SetSize(d.size->x, d.size->y); }
  obj.SetPivot(d.pivot.x, d.pivot.y, d.pivotAsAnchor);
  if (d.xy) { obj.SetXY(d.xy->x, d.xy->y); }
  obj.SetScale(d.scale.x, d.scale.y);
  obj.SetRotation(d.rotation);
  obj.SetAlpha(d.alpha);
  obj.SetVisible(d.visible);
  obj.SetTouchable(d.touchable);
  if (!d.tooltips.empty()) { obj.SetTooltips(d.tooltips); }
  if (d.color) { obj.SetColor(*d.color); }
}

// "UIPackage Wdg/Battle_wdg.bytes: ": what errors about an item's objects start with.
std::string ItemFilePrefix(const PackageItem& item) {
  if (item.owner == nullptr || item.owner->file().empty()) { return "UIPackage: "; }
  return "UIPackage " + item.owner->file() + ": ";
}

// Makes the object for its kind, applies the shared fields, then the overrides that depend on its
// class. Null means the child is skipped and the reason has been logged.
UIObjectPtr BuildChild(const PackageItem& owner_item, const ChildDesc& d, const std::string& where) {
  UIObjectPtr obj;
  if (d.kind == "graph") {
    auto graph = std::make_shared<UIGraph>();
    const Vec2 size = d.size.value_or(Vec2{0.0F, 0.0F});
    graph->DrawRect(size.x, size.y, d.lineSize, d.lineColor, d.fillColor);
    obj = graph;
  } else if (d.kind == "text") {
    auto text = std::make_shared<UITextField>();
    if (d.size) { text->SetSize(d.size->x, d.size->y); }
    // Auto-sizing stays off while font, spacing and text are set one by one; the described mode is
    // switched on after the last of them.
    text->SetAutoSize(AutoSizeType::None);
    text->SetFont(d.font);
    text->SetFontSize(d.fontSize);
    text->SetAlign(d.align);
    text->SetVerticalAlign(d.verticalAlign);
    text->SetLetterSpacing(d.letterSpacing);
    text->SetLeading(d.leading);
    text->SetStroke(d.stroke, d.strokeColor);
    text->SetShadow(d.shadowOffset, d.shadowColor);
    // Text without a colour becomes black here, since ApplyCommon leaves the colour alone when
    // none is given.
    text->SetColor(d.color.value_or(Color::Black()));
    text->SetText(d.text);
    text->SetAutoSize(d.autoSize);
    obj = text;
  } else if (d.kind == "loader") {
    auto loader = UIObjectFactory::NewLoader();
    loader->SetFill(d.fill);
    loader->SetAutoSize(d.loaderAutoSize);
    loader->SetAlign(d.align);
    loader->SetVerticalAlign(d.verticalAlign);
    obj = loader;
  } else if (d.kind == "group") {
    obj = std::make_shared<UIGroup>();
  } else if (d.kind == "list") {
    auto list = std::make_shared<UIList>();
    list->SetDefaultItem(d.defaultItem.empty() || d.defaultItem.rfind("ui://", 0) == 0
                             ? d.defaultItem
                             : UIPackage::GetItemURL(owner_item.owner->name(), d.defaultItem));
    list->SetLayout(d.layout);
    list->SetLineGap(d.lineGap);
    list->SetColumnGap(d.columnGap);
    obj = list;
  } else {
    const PackageItem* src = ResolveSrc(owner_item, d.src);
    if (src == nullptr) {
      log::Error(ItemFilePrefix(owner_item) + where + ": item '" + d.src + "' is not loaded; child skipped");
      return nullptr;
    }
    // The parser checks that a local src exists but not its type, and does not look up URLs, so
    // the type is compared with the child's kind here.
    if (d.kind == "image" && src->type != PackageItemType::Image) {
      log::Error(ItemFilePrefix(owner_item) + where + ": '" + d.src + "' is not an image; child skipped");
      return nullptr;
    }
    if (d.kind == "movieclip" && src->type != PackageItemType::MovieClip) {
      log::Error(ItemFilePrefix(owner_item) + where + ": '" + d.src + "' is not a movie clip; child skipped");
      return nullptr;
    }
    if (d.kind == "component" && !src->IsComponent()) {
      log::Error(ItemFilePrefix(owner_item) + where + ": '" + d.src + "' is not a component; child skipped");
      return nullptr;
    }
    obj = BuildItem(*src);
    // BuildItem gives null only for an item that contains itself, and it has logged that already.
    if (!obj) { return nullptr; }
  }
  ApplyCommon(*obj, d);
  // These overrides replace what BuildItem took from the item itself. The casts go by the object's
  // class and not by d.kind, so an extension class gets them through its base class.
  if (auto* clip = dynamic_cast<UIMovieClip*>(obj.get())) {
    if (d.playing) { clip->SetPlaying(*d.playing); }
    if (d.frame) { clip->SetFrame(*d.frame); }
  }
  if (auto* label = dynamic_cast<UILabel*>(obj.get())) {
    if (d.title) { label->SetTitle(*d.title); }
    if (d.icon) { label->SetIcon(*d.icon); }
  }
  if (auto* bar = dynamic_cast<UIProgressBar*>(obj.get())) {
    // The maximum goes in before the value, here and in BuildComponent, so the value is set with
    // the new maximum in place.
    if (d.max) { bar->SetMax(*d.max); }
    if (d.value) { bar->SetValue(*d.value); }
  }
  if (auto* loader = dynamic_cast<UILoader*>(obj.get()); loader != nullptr && !d.url.empty()) {
    loader->SetUrl(d.url);
  }
  if (auto* list = dynamic_cast<UIList*>(obj.get())) {
    for (const auto& url : d.items) { list->AddItemFromPool(url); }
  }
  return obj;
}

void BuildComponent(UIComponent& comp, const PackageItem& item) {
  comp.SetSize(item.width, item.height);
  comp.SetOpaque(item.opaque);
  if (item.clipping) { comp.SetClipping(true); }
  if (item.scroll) { comp.EnableScrolling(*item.scroll); }
  for (const auto& d : item.controllers) {
    auto controller = std::make_shared<Controller>(d.name, d.pages);
    // The parser checks 'selected' only against a non-empty page list, so without pages the index
    // may be anything and is not applied.
    if (!d.pages.empty()) { controller->SetSelectedIndex(d.selected); }
    comp.AddController(std::move(controller));
  }
  const std::string where = item.owner != nullptr ? item.owner->name() + "/" + item.name : item.name;
  // Pairs each built child with its description, because skipped children shift the positions: if
  // children[1] is skipped, children[2] becomes the second child.
  std::vector<std::pair<UIObjectPtr, const ChildDesc*>> built;
  for (const auto& d : item.children) {
    UIObjectPtr child = BuildChild(item, d, where + "." + (d.name.empty() ? d.kind : d.name));
    if (!child) { continue; }
    comp.AddChild(child);
    built.emplace_back(std::move(child), &d);
  }
  // A second pass, since a group, controller or relation may refer to a sibling that stands later
  // in the list.
  for (const auto& [child, d] : built) {
    if (!d->group.empty()) {
      child->SetGroup(std::dynamic_pointer_cast<UIGroup>(comp.GetChildShared(d->group)));
    }
    if (d->gearDisplay) {
      child->SetDisplayGear(comp.GetControllerShared(d->gearDisplay->controller), d->gearDisplay->pages);
    }
    for (const auto& r : d->relations) {
      // An empty target means the component being built. "root" is taken before the siblings are
      // searched, so a sibling of that name cannot be a target.
      UIObject* target = r.target.empty()     ? static_cast<UIObject*>(&comp)
                         : r.target == "root" ? static_cast<UIObject*>(&UIRoot::Inst())
                                              : comp.GetChild(r.target);
      child->AddRelation(target, r.type);
    }
  }
  for (const auto& t : item.transitions) {
    comp.AddTransition(std::make_shared<Transition>(&comp, t.name, t.items));
  }
  // Decided by the class actually made: an extension for a button item that does not derive from
  // UIButton gets neither mode nor sound.
  if (auto* button = dynamic_cast<UIButton*>(&comp)) {
    button->SetMode(item.mode);
    if (!item.sound.empty()) { button->SetSound(item.sound); }
  }
  if (auto* bar = dynamic_cast<UIProgressBar*>(&comp)) {
    bar->SetMax(item.max);
    bar->SetValue(item.value);
  }
  // Runs last, when children, controllers, links and transitions are in place. Settings from a
  // parent's ChildDesc are applied later, after BuildItem has returned.
  comp.FinishConstruct();
}

UIObjectPtr BuildItem(const PackageItem& item) {
  const std::string url = item.owner != nullptr ? item.owner->ItemURL(item) : item.name;
  auto& stack = BuildStack();
  // Compares addresses with the items still being built, so one item may appear many times side by
  // side. A holding B twice is fine; A > B > A stops at the second A.
  if (std::find(stack.begin(), stack.end(), &item) != stack.end()) {
    std::string chain;
    for (const PackageItem* p : stack) { chain += p->name + " > "; }
    log::Error(ItemFilePrefix(item) + "item '" + url + "' contains itself (" + chain + item.name +
               "); the inner copy is skipped");
    return nullptr;
  }
  if (item.type == PackageItemType::Image) {
    auto image = std::make_shared<UIImage>();
    image->SetSprite(item.sprite);
    image->SetSize(item.width, item.height);
    image->SetResourceURL(url);
    return image;
  }
  if (item.type == PackageItemType::MovieClip) {
    auto clip = std::make_shared<UIMovieClip>();
    clip->SetFrames(item.frames, item.interval);
    clip->SetSize(item.width, item.height);
    clip->SetResourceURL(url);
    return clip;
  }
  std::shared_ptr<UIComponent> comp = UIObjectFactory::NewComponent(item);
  comp->SetResourceURL(url);
  comp->SetName(item.name);
  stack.push_back(&item);
  // Pops on every way out, an exception included. An entry left behind would make the next build
  // of this item look like recursion.
  struct Pop {
    std::vector<const PackageItem*>& s;
    ~Pop() { s.pop_back(); }
  } pop{stack};
  BuildComponent(*comp, item);
  return comp;
}

}  // namespace

UIObjectPtr BuildPackageItem(const PackageItem& item) { return BuildItem(item); }

}  // namespace eng::ui
