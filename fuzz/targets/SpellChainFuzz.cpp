// Saved element trees (SerializeTgActionChainPtr, loading with creation): the
// trees of running spells and entity triggers in saved games and replays.
// The seeds hold every element class that has a creator of its own, so that
// each creator is reached.
#include <cstring>

#include "core/containers/XxxDArrayBase.h"
#include "core/errors/XxxException.h"
#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "fuzz/FuzzSupport.h"
#include "gamedata/actions/ActionElement.h"
#include "spells/CallElements.h"
#include "spells/ManaActions.h"
#include "spells/SpellBases.h"
#include "spells/StandardHpModify.h"

namespace {

bool ReadSpellChain(const std::uint8_t* data, std::size_t size) {
  g_VirtualClassTypes.Sort();
  CXxxMemStream reader;
  reader.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(size),
              size == 0 ? nullptr : const_cast<std::uint8_t*>(data));
  _TgActElement* tree = nullptr;
  try {
    SerializeTgActionChainPtr(&tree, reader);
  } catch (CXxxCException&) {
    // A failed load keeps no tree.
    if (tree != nullptr) __builtin_trap();
    return false;
  }
  if (tree != nullptr) {
    // What loaded saves again.
    CXxxDArrayBase array;
    CXxxMemStream writer(CXxxMemStream::kModeWrite, &array);
    SerializeTgActionChainPtr(&tree, writer);
    tree->Delete();
  }
  return true;
}

FuzzBytes SavedTree(_TgActElement* tree) {
  CXxxDArrayBase array;
  CXxxMemStream writer(CXxxMemStream::kModeWrite, &array);
  SerializeTgActionChainPtr(&tree, writer);
  if (tree != nullptr) tree->Delete();
  return FuzzBytes(array.items, array.items + array.count);
}

}  // namespace

VORNA_FUZZ_TARGET(spell_chain) {
  FuzzRunReader([&] { return ReadSpellChain(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(spell_chain) {
  g_VirtualClassTypes.Sort();
  FuzzSeeds seeds;
  seeds.push_back(SavedTree(nullptr));
  // One tree with every registered element class, a nested chain and an
  // element that comes back inert.
  auto* chain = XxxNewStruct<_TgActionChain>(0);
  chain->dwChainKind = 1;
  chain->AddElement(XxxNewStruct<CSpellAction>(0));
  chain->AddElement(XxxNewStruct<CSpellAction_HpChange>(0, -5.0f));
  chain->AddElement(XxxNewStruct<CSpellAction_ManaChange>(0, -10.0f));
  chain->AddElement(XxxNewStruct<CSpellAction_ManaCheck>(0, 30.0f));
  chain->AddElement(XxxNewStruct<CSpellAction_HasMaxMana>(0));
  chain->AddElement(XxxNewStruct<_TAE_StandardHpModify>(0, 1u, 2.0f, 6.0f, BYTE{1}));
  chain->AddElement(XxxNewStruct<CSpell>(0));
  chain->AddElement(XxxNewStruct<_TAE_KillEntity>(0, 0u));
  chain->AddElement(XxxNewStruct<_TAE_EradicateEntity>(0, 4u));
  chain->AddElement(XxxNewStruct<_TAE_CC_Value>(0, 5u, 8u, 12u, 80u, 1u));
  auto* inner = XxxNewStruct<_TgActionChain>(0);
  inner->AddElement(XxxNewStruct<CResearch_StandardFinish>(0));
  inner->AddElement(XxxNewStruct<CSpellAction_ManaChange>(0, 4.0f));
  chain->AddElement(inner);
  seeds.push_back(SavedTree(chain));
  // A single element, written as a chain of one.
  seeds.push_back(SavedTree(XxxNewStruct<CSpellAction_HpChange>(0, 3.0f)));
  return seeds;
}
