/*
 * Keeps procedures and server functions in name-keyed maps and trash kinds in a list. Lookups
 * return a pointer into that storage, or null when nothing matches. Registering an existing name
 * again replaces the earlier entry.
 */
#include "platform/rpc/registry.h"

namespace velkor::rpc {

void Registry::add_procedure(Procedure p) {
  // The name is copied first because p is moved into the map, and reading p.name after that move
  // would read a moved-from string.
  std::string name = p.name;
  procedures_[name] = std::move(p);
}

void Registry::add_function(std::string name, ServerFunctionFn fn) { functions_[std::move(name)] = std::move(fn); }

const Procedure* Registry::procedure(std::string_view name) const {
  auto it = procedures_.find(name);
  return it == procedures_.end() ? nullptr : &it->second;
}

const ServerFunctionFn* Registry::function(std::string_view name) const {
  auto it = functions_.find(name);
  return it == functions_.end() ? nullptr : &it->second;
}

std::vector<std::string> Registry::procedure_names() const {
  std::vector<std::string> out;
  // The map is ordered, so the names come out sorted.
  for (const auto& [name, p] : procedures_) out.push_back(name);
  return out;
}

std::vector<std::string> Registry::function_names() const {
  std::vector<std::string> out;
  for (const auto& [name, f] : functions_) out.push_back(name);
  return out;
}

void Registry::add_trash_kind(TrashKind kind) { trash_kinds_.push_back(std::move(kind)); }

const TrashKind* Registry::trash_kind(std::string_view entity_type) const {
  // This is a linear scan in registration order, so if two kinds share an entity_type, the first
  // one registered wins.
  for (const TrashKind& k : trash_kinds_)
    if (k.entity_type == entity_type) return &k;
  return nullptr;
}

}  // namespace velkor::rpc
