// The world of the spell tests: the attribute tests' game server and world
// (entities get their controller data), three damage types, a relation
// table of our own and a bucket grid for the circle searches; with a probe
// element that notes the entities it ran on.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "core/objects/XxxMemStream.h"
#include "core/containers/XxxDArrayBase.h"
#include "core/errors/XxxException.h"
#include "core/objects/VirtualClassType.h"
#include "gamedata/actions/ActionDefinition.h"
#include "spells/context/SpellContext.h"
#include "gameserver/grid/MapGrid.h"
#include "world/map/Map.h"
#include "world/areas/AreaEntity.h"
#include "world/attributes/control/tests/ActionTestElements.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/death/DiePart.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/entities/WorldAccess.h"
#include "world/tests/BucketEntityGrid.h"
#include "world/tests/ShapeTableFixture.h"

namespace spell_test {

// Owners 1 and 3 are allies, 1 and 4 neutral, every other pair enemies.
inline LONG Relation(int player, int other) {
  if (player == other) return 0;
  const int a = player < other ? player : other;
  const int b = player < other ? other : player;
  if (a == 1 && b == 3) return 0;
  if (a == 1 && b == 4) return 1;
  return 2;
}

// Notes the entities it runs on and answers CanApply with the test's rule.
class CProbe : public _TgActElement {
 public:
  explicit CProbe(std::vector<SEntity*>* seen = nullptr) : m_pSeen(seen) {}
  CProbe(const CProbe&) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CProbe, "_TgActElement")
  const char* GetClassName() const override { return "CProbe"; }
  DWORD Execute(SActionContext* context) override {
    if (m_pSeen != nullptr) m_pSeen->push_back(GetContextTarget(context));
    if (m_OnRun) m_OnRun(context);
    return 0;
  }
  bool CanApply(SEntity*, SEntity* target) override { return m_pOnly == nullptr || m_pOnly(target); }
  std::vector<SEntity*>* m_pSeen;
  bool (*m_pOnly)(SEntity*) = nullptr;
  std::function<void(SActionContext*)> m_OnRun;
};

// Owners of test elements and chains.
struct Deleter {
  void operator()(_VirtualStruct* e) const {
    if (e != nullptr) e->Delete();
  }
};
using ElementPtr = std::unique_ptr<_VirtualStruct, Deleter>;
using ChainPtr = std::unique_ptr<_TgActionChain, Deleter>;

// The one element of a chain as a T; null otherwise.
template <typename T>
T* Only(_TgActionChain* chain) {
  if (chain == nullptr || chain->GetCount() != 1) return nullptr;
  return dynamic_cast<T*>(chain->GetElementAt(0));
}

// The element a row yields as T: the element itself, or the one element of
// the chain the row wraps it in.
template <typename T>
T* Only(_TgActElement* element) {
  if (auto* chain = dynamic_cast<_TgActionChain*>(element)) return Only<T>(chain);
  return dynamic_cast<T*>(element);
}

// What a definition text builds, as a chain (an element the text yields
// itself is wrapped, as an entity trigger's definition is).
inline _TgActionChain* BuildChainOf(const char* text) {
  _TgActElement* tree = CActionTreeBuilder().BuildFromText(text);
  EnsureChain(&tree);
  return static_cast<_TgActionChain*>(tree);
}

inline _TgActionChain* ChainWith(_TgActElement* element) {
  auto* chain = XxxNewStruct<_TgActionChain>(0);
  chain->AddElement(element);
  return chain;
}

inline DWORD ClassId(const char* name) {
  g_VirtualClassTypes.Sort();
  return g_VirtualClassTypes.FindIndex(name);
}

inline void PutDword(std::vector<BYTE>& out, DWORD value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(value >> (8 * i)));
}
inline void PutFloat(std::vector<BYTE>& out, float value) {
  DWORD bits;
  std::memcpy(&bits, &value, 4);
  PutDword(out, bits);
}

// The bytes an element saves.
inline std::vector<BYTE> SaveElement(_VirtualStruct* element) {
  CXxxDArrayBase array;
  CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
  element->Serialize(stream);
  return std::vector<BYTE>(array.items, array.items + array.count);
}

// The element the registry makes of saved bytes (class id first); the
// code of the exception in *code (0 without one).
inline _VirtualStruct* LoadElement(std::vector<BYTE> bytes, DWORD* code = nullptr) {
  CXxxMemStream stream;
  stream.Open(3, static_cast<DWORD>(bytes.size()), bytes.empty() ? nullptr : bytes.data());
  if (code != nullptr) *code = 0;
  try {
    return CVirtualClassType::LoadObjectStrict(stream);
  } catch (CXxxException& e) {
    if (code != nullptr) *code = e.GetCode();
  }
  return nullptr;
}

// The entity table's answers, with one world for every entity (the circle
// searches ask for it).
class CSpellTestAccess : public CEntityWorldAccess {
 public:
  SWorld* GetWorld(const SEntity*) override { return &m_World; }
  // The map answers of the access it stands in for.
  // The map answers of the access it stands in for; the test world's own
  // map grid where that access knows no map side.
  bool GetMapGridInfo(const CMapGrid* grid, SMapGridInfo* info) override {
    if (m_pInner != nullptr && m_pInner->GetMapGridInfo(grid, info)) return true;
    if (m_pWorld == nullptr || grid == nullptr || grid != m_pWorld->Map()->m_pMapGrid) return false;
    info->width = static_cast<LONG>(grid->m_dwColumns);
    info->height = static_cast<LONG>(grid->m_dwRows);
    info->originX = grid->m_sOriginX;
    info->originY = grid->m_sOriginY;
    info->eidMap = m_pWorld->MapEntity()->Id;
    info->pMap = m_pWorld->Map();
    return true;
  }
  // The inner access's rectangle; else the test map's own, when a test set
  // one.
  bool GetPlayableRect(const CMap* map, SPlayableRect* rect) override {
    if (m_pInner != nullptr && m_pInner->GetPlayableRect(map, rect)) return true;
    if (m_pWorld == nullptr || map == nullptr || map != m_pWorld->Map() || map->m_PlayRect.x1 <= map->m_PlayRect.x0)
      return false;
    *rect = map->m_PlayRect;
    return true;
  }
  SWorld m_World{};
  IWorldAccess* m_pInner = nullptr;
  CTestWorld* m_pWorld = nullptr;
};

class SpellWorldTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureShapeTable(); }
  void SetUp() override {
    m_pfnSavedRelation = g_pfnAreaRelation;
    g_pfnAreaRelation = &Relation;
    m_pSavedAccess = GetWorldAccess();
    m_Access.m_pInner = m_pSavedAccess;
    m_Access.m_pWorld = &w.World();
    SetWorldAccess(&m_Access);
    ResetActionViews();
  }
  void TearDown() override {
    SetWorldAccess(m_pSavedAccess);
    g_pfnAreaRelation = m_pfnSavedRelation;
    ResetActionViews();
  }

  // A unit (or another type) of the owner at the point, in the grid.
  SEntity* At(float x, float y, BYTE owner = 2, WORD type = TT_SOLDIER) {
    SEntity* e = w.Spawn(type, static_cast<SHORT>(x), static_cast<SHORT>(y), owner);
    e->fpPos = {x, y, 0.0f};
    e->fpCenterPos = e->fpPos;
    grid.Put(e);
    return e;
  }
  SActionContext Context(SEntity* caster, SEntity* target, DWORD mode = 1, DWORD kind = 1) {
    SActionContext context;
    std::memset(&context, 0, sizeof context);
    context.dwCaster = ActionEntityHandle(caster);
    context.dwTarget = ActionEntityHandle(target);
    context.dwMode = mode;
    context.dwKind = kind;
    return context;
  }
  // Whether the Die controller started the entity's death, and its flags.
  static bool Dying(const SEntity* e, DWORD* flags = nullptr) {
    CDiePart* part = g_pCADie != nullptr ? g_pCADie->GetDiePart(e) : nullptr;
    if (part == nullptr || part->GetState() == CThinker::IDLE) return false;
    if (flags != nullptr) *flags = part->m_pTarget->flags;
    return true;
  }

  DamageKindsScope kinds{3};
  CAttributeTestWorld w;
  CBucketEntityGrid grid{64};
  PFN_AREARELATION m_pfnSavedRelation = nullptr;
  CSpellTestAccess m_Access;
  IWorldAccess* m_pSavedAccess = nullptr;
};

}  // namespace spell_test
