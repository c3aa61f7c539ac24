// Requirements of entity types and the builders of requirement conditions.
#include "gamedata/entities/Requirement.h"

#include <cstdio>

#include "core/objects/VirtualStruct.h"
#include "gamedata/actions/ActionDefinition.h"
#include "gamedata/actions/ActionElement.h"
#include "gamedata/actions/ActionFactory.h"

namespace {

// Allocation site of the nodes of built conditions.
constexpr int kConditionNodeLine = 2;

void DeleteElement(_TgActElement* pElement) {
  if (pElement != nullptr) pElement->Delete();
}

// The factory's result as a chain: a result that is not one is put into a
// new chain.
_TgActionChain* AsChain(_TgActElement* pResult) {
  if (pResult == nullptr) return nullptr;
  if (_TgActionChain* chain = dynamic_cast<_TgActionChain*>(pResult)) return chain;
  _TgActionChain* chain = nullptr;
  try {
    chain = XxxNewStruct<_TgActionChain>(kConditionNodeLine);
  } catch (...) {
    DeleteElement(pResult);
    throw;
  }
  chain->AddElement(pResult);
  return chain;
}

// A parse node of one element identifier whose children are made in code
// instead of parsed, handed to the factory as a parsed definition would be.
class CConditionNode {
 public:
  explicit CConditionNode(int iElementId) { m_Node.iId = iElementId; }

  void AddReference(const SEntityTypeRef& ref) {
    ActionTreeNode* child = AddChild();
    child->bWord = true;
    std::snprintf(child->szText, sizeof child->szText, "{%u,%u}", ref.dwUniqueId, static_cast<DWORD>(ref.index));
  }
  // Takes the element over, also when this fails.
  void AddElement(_TgActElement* pElement) {
    ActionTreeNode* child = nullptr;
    try {
      child = AddChild();
    } catch (...) {
      DeleteElement(pElement);
      throw;
    }
    child->iId = kActionBuiltNodeId;
    child->bBuilt = true;
    child->pObject = pElement;
  }
  _TgActionChain* Create() { return AsChain(CreateActionElement(&m_Node)); }

 private:
  ActionTreeNode* AddChild() {
    ActionTreeNode* child = XxxNewStruct<ActionTreeNode>(kConditionNodeLine);
    try {
      m_Node.Children.Add(child);
    } catch (...) {
      child->~ActionTreeNode();
      XxxStructFree(child);
      throw;
    }
    return child;
  }

  // Frees its children and what they still hold.
  ActionTreeNode m_Node;
};

struct SRequirementShell {
  BuildNeedList* pCurrent = nullptr;
  BuildNeedList* pDefault = nullptr;
  SActionTreeRef* pCondition = nullptr;
};

SRequirementShell FindRequirementShell(SEntityType& type) {
  if (type.OnBuildShell != nullptr) {
    OnBuildShell& shell = *type.OnBuildShell;
    return {&shell.runTimeNeeds, &shell.needs, &shell.pTgAC_Condition};
  }
  if (type.OnProduceShell != nullptr) {
    OnProduceShell& shell = *type.OnProduceShell;
    return {&shell.runTimeNeeds, &shell.needs, &shell.pTg_Condition};
  }
  return {};
}

}  // namespace

BuildNeedList* GetRequirements(SEntityType& type) { return FindRequirementShell(type).pCurrent; }

BuildNeedList* GetDefaultRequirements(SEntityType& type) { return FindRequirementShell(type).pDefault; }

SActionTreeRef* GetRequirementConditionPlace(SEntityType& type, BuildNeedList** ppRequirements) {
  const SRequirementShell shell = FindRequirementShell(type);
  if (ppRequirements != nullptr) *ppRequirements = shell.pCurrent;
  if (shell.pCondition == nullptr || shell.pCondition->IsSet() || shell.pCondition->pChain != nullptr) {
    return nullptr;
  }
  return shell.pCondition;
}

bool RequirementsEqual(const BuildNeedList& current, const BuildNeedList& def) {
  if (current.dwFlags != def.dwFlags || current.items.size() != def.items.size()) return false;
  for (const SEntityTypeRef& ref : current.items) {
    if (def.FindFirstWord(ref.index) < 0) return false;
  }
  return true;
}

_TgActionChain* CreateReferenceCondition(int iElementId, const SEntityTypeRef& ref) {
  CConditionNode node(iElementId);
  node.AddReference(ref);
  return node.Create();
}

_TgActionChain* CreateWrappedCondition(int iElementId, _TgActionChain* pInner) {
  CConditionNode node(iElementId);
  node.AddElement(pInner);
  return node.Create();
}

_TgActionChain* CreateBothConditions(_TgActionChain* pFirst, _TgActionChain* pSecond) {
  CConditionNode node(kConditionAndId);
  try {
    node.AddElement(pFirst);
  } catch (...) {
    DeleteElement(pSecond);
    throw;
  }
  node.AddElement(pSecond);
  return node.Create();
}
