// The process-wide table of component factories.
#include "engine/assets/component_registry.h"

#include <map>
#include <stdexcept>

namespace eng {

namespace {

// Maps type names to a class identity and a factory, so that components can be created by name and
// a component's class traced back to its name.
struct Entry {
  std::type_index type;
  ComponentRegistry::Factory factory;
};

// Built on first use, so registration during static initialisation works. The transparent
// comparison allows lookup by string_view without a temporary string.
std::map<std::string, Entry, std::less<>>& Table() {
  static std::map<std::string, Entry, std::less<>> table;
  return table;
}

}  // namespace

void ComponentRegistry::RegisterFactory(std::string_view type_name, std::type_index type, Factory factory) {
  if (type_name.empty()) { throw std::logic_error("ComponentRegistry: empty type name"); }
  auto& table = Table();
  if (const auto it = table.find(type_name); it != table.end()) {
    // Registering the same class again keeps the first factory and ignores the new one.
    if (it->second.type != type) {
      throw std::logic_error("ComponentRegistry: type name '" + std::string(type_name) +
                             "' is already registered for another class");
    }
    return;
  }
  table.emplace(std::string(type_name), Entry{type, std::move(factory)});
}

std::unique_ptr<Component> ComponentRegistry::Create(std::string_view type_name) {
  const auto& table = Table();
  const auto it = table.find(type_name);
  return it == table.end() ? nullptr : it->second.factory();
}

bool ComponentRegistry::Has(std::string_view type_name) { return Table().contains(type_name); }

std::vector<std::string> ComponentRegistry::Names() {
  std::vector<std::string> names;
  for (const auto& [name, entry] : Table()) { names.push_back(name); }
  return names;
}

std::string ComponentRegistry::NameOf(const Component& component) {
  const std::type_index type = typeid(component);
  for (const auto& [name, entry] : Table()) {
    // Matches the exact class, not its bases. A class registered under two names gives the one
    // that sorts first.
    if (entry.type == type) { return name; }
  }
  return {};
}

}  // namespace eng
