// The parsed, checked form of a UI package description: items (components with their
// children, controllers and transitions; images; movie clips) as plain data. The package
// builds objects from these; docs/ui-toolkit.md describes the JSON they come from.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/ui/texture.h"
#include "engine/ui/transition.h"
#include "engine/ui/ui_movie_clip.h"
#include "engine/ui/ui_types.h"

namespace eng::ui {

class UIPackage;

enum class PackageItemType { Component, Button, Label, ProgressBar, Slider, Image, MovieClip };

struct GearDisplayDesc {
  std::string controller;  // a controller of the component that holds the child
  std::vector<int> pages;  // page indices on which the child shows
};

struct RelationDesc {
  std::string target;  // "" the parent, "root" the UI root, else a sibling's name
  RelationType type = RelationType::Size;
};

struct ChildDesc {
  std::string kind;  // graph, image, movieclip, text, loader, group, list, component
  std::string name;
  std::string src;    // item of this package ("Item") or of any ("ui://Package/Item")
  std::string group;  // name of a group among the siblings
  std::optional<Vec2> xy;
  std::optional<Vec2> size;
  Vec2 pivot{0.0F, 0.0F};
  bool pivotAsAnchor = false;
  Vec2 scale{1.0F, 1.0F};
  float rotation = 0.0F;
  float alpha = 1.0F;
  bool visible = true;
  bool touchable = true;
  std::optional<Color> color;
  std::string tooltips;
  std::optional<GearDisplayDesc> gearDisplay;
  std::vector<RelationDesc> relations;
  // graph
  float lineSize = 0.0F;
  Color lineColor = Color::Black();
  Color fillColor = Color::White();
  // text
  std::string text;
  std::string font;
  float fontSize = 12.0F;
  AlignType align = AlignType::Left;
  VertAlignType verticalAlign = VertAlignType::Top;
  AutoSizeType autoSize = AutoSizeType::Both;
  float letterSpacing = 0.0F;
  float leading = 3.0F;
  float stroke = 0.0F;
  Color strokeColor = Color::Black();
  Vec2 shadowOffset{0.0F, 0.0F};
  Color shadowColor = Color::Black();
  // loader (url), label and button (title, icon)
  std::string url;
  FillType fill = FillType::None;
  bool loaderAutoSize = false;
  std::optional<std::string> title;
  std::optional<std::string> icon;
  // progress bar and slider
  std::optional<double> value;
  std::optional<double> max;
  // list
  std::string defaultItem;
  ListLayoutType layout = ListLayoutType::SingleColumn;
  float lineGap = 0.0F;
  float columnGap = 0.0F;
  std::vector<std::string> items;  // item URLs ("" = default item)
  // movie clip
  std::optional<bool> playing;
  std::optional<int> frame;
};

struct ControllerDesc {
  std::string name;
  std::vector<std::string> pages;
  int selected = 0;
};

struct TransitionDesc {
  std::string name;
  std::vector<TransitionItem> items;
};

struct PackageItem {
  const UIPackage* owner = nullptr;
  std::string id;
  std::string name;
  PackageItemType type = PackageItemType::Component;
  float width = 0.0F;
  float height = 0.0F;
  // component kinds
  std::vector<ControllerDesc> controllers;
  std::vector<ChildDesc> children;
  std::vector<TransitionDesc> transitions;
  bool opaque = true;
  std::optional<ScrollType> scroll;
  bool clipping = false;
  ButtonMode mode = ButtonMode::Common;
  std::string sound;
  double value = 50.0;
  double max = 100.0;
  // image
  Sprite sprite;
  // movie clip
  std::vector<MovieFrame> frames;
  float interval = 0.1F;

  bool IsComponent() const { return type != PackageItemType::Image && type != PackageItemType::MovieClip; }
};

}  // namespace eng::ui
