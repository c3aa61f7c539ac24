// A selection for the view's commits in tests: it answers from its fields
// and records each call that changes it ("SetSelection 3 4",
// "CreateGroup 2", "ClearSelection", "RemoveFromActiveList 5").
#pragma once

#include <map>
#include <string>
#include <vector>

#include "game/interface/Picking.h"
#include "world/entities/Entity.h"

// Tests set the public fields before a commit and compare calls after it. SetSelection is the one
// call that also changes a field, so a later commit sees its result; the others just leave their
// text.
class CPickSelectionFake : public IPickSelection {
 public:
  SEntity* GetCurrent() override { return current; }
  std::vector<EntityId> GetSelection() override { return selection; }
  int GetLastGroup() override { return lastGroup; }
  // Indexing the map adds an empty group for a number not set up, so an unknown group answers as
  // empty.
  std::vector<EntityId> GetControlGroup(int group) override { return groups[group]; }
  int GetActiveSuperGroup() override { return superGroup; }
  bool IsInActiveList(const EntityId& id) override {
    for (const EntityId& other : active)
      if (other.SameEntity(id)) return true;
    return false;
  }
  // The active list itself stays as it was, so IsInActiveList still answers true afterwards.
  void RemoveFromActiveList(const EntityId& id) override {
    calls.push_back("RemoveFromActiveList " + std::to_string(id.wId));
  }
  void SetSelection(const std::vector<EntityId>& ids) override {
    selection = ids;
    // An empty list is recorded as the bare word, without a trailing space.
    std::string text = "SetSelection";
    for (const EntityId& id : ids) text += " " + std::to_string(id.wId);
    calls.push_back(text);
  }
  void CreateGroup(int group) override { calls.push_back("CreateGroup " + std::to_string(group)); }
  void ClearSelection() override { calls.emplace_back("ClearSelection"); }

  SEntity* current = nullptr;
  std::vector<EntityId> selection;
  int lastGroup = -1;
  std::map<int, std::vector<EntityId>> groups;
  int superGroup = -1;
  std::vector<EntityId> active;
  std::vector<std::string> calls;
};
