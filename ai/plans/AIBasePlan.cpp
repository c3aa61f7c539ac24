/*
 * Lays out, checks and turns a base plan through two chains, placements and features, whose nodes
 * hold cell offsets from the anchor. Questions about the game, such as footprints, placement tests
 * and nearby entities, go through one table of functions that AISetBasePlanFacts can swap.
 * SetPlace has to come before CollectFeatures, which searches around m_Place and stores what it
 * finds less the anchor; Fits and Finalise then measure against the features held at that moment.
 * The first placement is the fixed building: Fits does not test it, ApplyToPlace does not stamp it
 * and Transform turns the others about it.
 */
#include "ai/plans/AIBasePlan.h"

#include <cstdlib>

#include "ai/bases/AIBase.h"
#include "ai/bases/AIBasePlacement.h"
#include "ai/economy/AIEconomyFacts.h"
#include "ai/player/AIPlayer.h"
#include "core/system/FloatRounding.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/FootprintShells.h"
#include "gameserver/grid/WorldGrid.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityQuery.h"
#include "world/shapes/FootprintQuery.h"
#include "world/shapes/GridShape.h"

namespace {

CGridShape* GamePlanFootprint(const SEntityType* type) {
  return type != nullptr ? GetEntityTypeShape(type) : nullptr;
}

// A type without square base data is not ignored, so Fits keeps its distance from it.
bool GamePlanIgnored(const SEntityType* type) {
  return type != nullptr && type->SquareBaseShell != nullptr &&
         (type->SquareBaseShell->flAttribs & kSquareBaseAttribPlanIgnore) != 0;
}

// With no placement function set the answer is no, which makes Fits fail for a plan of two or more
// placements.
bool GamePlanCanPlace(const SEntityType* type, const MapPos& pos, BYTE slot) {
  const SAIBaseFacts& facts = AIGetBaseFacts();
  return facts.pfnCanPlace != nullptr && facts.pfnCanPlace(type, pos, slot);
}

// Every visit happens before this returns, so the context may live on the caller's stack, as it
// does in CollectFeatures.
void GamePlanForEachNear(const MapPos& pos, float radius, void (*visit)(SEntity*, void*), void* context) {
  CEntityRangeQuery query;
  query.StartAtPos(pos, radius);
  while (SEntity* entity = query.Next()) visit(entity, context);
  query.End();
}

// Without a function the kind is -1, which CollectFeatures does not take as a feature.
LONG GamePlanResourceKind(const SEntity* entity) {
  const SAIEconomyFacts& facts = AIGetEconomyFacts();
  return facts.pfnResourceKind != nullptr ? facts.pfnResourceKind(entity) : -1;
}

DWORD GamePlanBaseCount(const CAIP_BaseStd* base, const SEntityType* type) {
  return base != nullptr ? base->CountMembersAndPlansOfType(type) : 0;
}

const SAIBasePlanFacts kGamePlanFacts = {
    .pfnFootprint = &GamePlanFootprint,
    .pfnIgnoredByPlans = &GamePlanIgnored,
    .pfnCanPlace = &GamePlanCanPlace,
    .pfnForEachNear = &GamePlanForEachNear,
    .pfnResourceKind = &GamePlanResourceKind,
    .pfnBaseCount = &GamePlanBaseCount,
};
// Starts at the game's table and is written only by AISetBasePlanFacts, which turns null into that
// table, so it can be dereferenced without a test.
const SAIBasePlanFacts* g_pPlanFacts = &kGamePlanFacts;

CGridShape* PlanFootprint(const SEntityType* type) {
  const SAIBasePlanFacts& facts = AIGetBasePlanFacts();
  return facts.pfnFootprint != nullptr ? facts.pfnFootprint(type) : nullptr;
}

// The footprint distance of two nodes at their offsets on the level.
float NodeDistance(const CAIBasePlan::CNode& a, const CAIBasePlan::CNode& b, SHORT level) {
  // The anchor is left out on purpose: both offsets count from it, so adding it to each would not
  // change the distance.
  const CellPos pa{a.m_sX, a.m_sY, level};
  const CellPos pb{b.m_sX, b.m_sY, level};
  CGridShape* shapeA = PlanFootprint(a.m_pType);
  CGridShape* shapeB = PlanFootprint(b.m_pType);
  // A type without a footprint of its own takes one cell.
  if (shapeA == nullptr) shapeA = FindGridShape(0);
  if (shapeB == nullptr) shapeB = FindGridShape(0);
  // Reached only when shape 0 is missing too. The 0 is below kFeatureSpacing, so Fits then refuses
  // the plan.
  if (shapeA == nullptr || shapeB == nullptr) return 0.0f;
  return GridShapeCellDistance(pa, shapeA, pb, shapeB, 0);
}

// A turn can end on half a cell when a footprint's sides differ by an odd number, so the result is
// rounded before it becomes an offset.
SHORT RoundOffset(float value) { return static_cast<SHORT>(XxxFloatToInt(value)); }

}  // namespace

const SAIBasePlanFacts& AIGetBasePlanFacts() { return *g_pPlanFacts; }
// Keeps the pointer, not a copy: the table must outlive its use. It replaces the game's table as a
// whole, so an entry left null is not filled from there; the code that calls each entry tests it
// first.
void AISetBasePlanFacts(const SAIBasePlanFacts* facts) { g_pPlanFacts = facts != nullptr ? facts : &kGamePlanFacts; }

CAIBasePlan::CAIBasePlan(CAIPlayer* player) { Init(player); }

// The lookup runs on the first call only and its answer is kept for all later calls.
CAIClassRegistration* CAIBasePlan::GetAIClassRegistration() const {
  static CAIClassRegistration* const s_pRegistration = AIFindClassRegistration(AIClassName());
  return s_pRegistration;
}

// Order matters: the first placement added becomes the fixed building, and GetPlacementPosition
// hands out placements of one type in the order they were added.
void CAIBasePlan::AddPlacement(SHORT x, SHORT y, const SEntityType* type) {
  m_Placements.AddTail(AINew<CNode>(m_pAIPlayer, type, x, y));
}

void CAIBasePlan::AddFeature(SHORT x, SHORT y, const SEntityType* type) {
  m_Features.AddTail(AINew<CNode>(m_pAIPlayer, type, x, y));
  m_dwFeatureCount = static_cast<DWORD>(m_Features.count);
}

void CAIBasePlan::CollectFeatures() {
  // The old features go before the checks below, so a plan without a valid place ends with none
  // rather than with those of an earlier place.
  m_Features.DeleteAll();
  m_dwFeatureCount = 0;
  const SAIBasePlanFacts& facts = AIGetBasePlanFacts();
  if (facts.pfnForEachNear == nullptr || !m_Place.IsValid()) return;
  struct SCollect {
    CAIBasePlan* pPlan;
    const SAIBasePlanFacts* pFacts;
  } collect{this, &facts};
  // The visitor captures nothing, since the table takes a plain function pointer; the plan and the
  // facts reach it through the context.
  facts.pfnForEachNear(
      m_Place, kFeatureReach,
      [](SEntity* entity, void* context) {
        auto& c = *static_cast<SCollect*>(context);
        if (entity == nullptr || c.pFacts->pfnResourceKind == nullptr) return;
        const LONG kind = c.pFacts->pfnResourceKind(entity);
        if (kind != 0 && kind != 3) return;
        // Stored relative to the anchor like the placements: an entity at x 105 with the anchor at
        // x 100 becomes offset 5.
        c.pPlan->AddFeature(static_cast<SHORT>(entity->mpPos.sp.x - c.pPlan->m_sAnchorX),
                            static_cast<SHORT>(entity->mpPos.sp.y - c.pPlan->m_sAnchorY), entity->pType);
      },
      &collect);
}

// Works on the features already held and collects none itself, so it has to run again after either
// chain changes. Unlike Fits it includes the first placement. With distances of 8 and 10 to two
// features, a placement's m_fValue is 18 / 2 = 9.
void CAIBasePlan::Finalise() {
  m_dwFeatureCount = static_cast<DWORD>(m_Features.count);
  float total = 0.0f;
  for (_VElement* p = m_Placements.head; p != nullptr; p = p->next) {
    auto* placement = static_cast<CNode*>(p);
    float sum = 0.0f;
    for (_VElement* f = m_Features.head; f != nullptr; f = f->next)
      sum += NodeDistance(*placement, *static_cast<CNode*>(f), m_sAnchorLevel);
    // Without features there is nothing to keep away from: 0, never a
    // division by zero.
    placement->m_fValue = m_dwFeatureCount != 0 ? sum / static_cast<float>(m_dwFeatureCount) : 0.0f;
    total += sum;
  }
  m_fAverageDistance = m_dwFeatureCount != 0 ? total / static_cast<float>(m_dwFeatureCount) : 0.0f;
}

// A side of 0 also becomes 1, so callers can rely on at least one cell each way. Both pointers are
// written without a test and must not be null.
void CAIBasePlan::FootprintSize(const SEntityType* type, LONG* width, LONG* depth) {
  const CGridShape* shape = PlanFootprint(type);
  *width = shape != nullptr && shape->ucSizeX != 0 ? shape->ucSizeX : 1;
  *depth = shape != nullptr && shape->ucSizeY != 0 ? shape->ucSizeY : 1;
}

bool CAIBasePlan::Fits(LONG player, const CellPos& origin, const EntityId& map) const {
  const SAIBasePlanFacts& facts = AIGetBasePlanFacts();
  // A negative player means the plan's own player, or slot 0 when the plan has none.
  const BYTE slot = player < 0 ? (m_pAIPlayer != nullptr ? m_pAIPlayer->GetSlot() : 0) : static_cast<BYTE>(player);
  const _VElement* first = m_Placements.head;
  // An empty plan fits, and so does one with only its first placement, because the loop starts at
  // the second.
  if (first == nullptr) return true;
  for (const _VElement* p = first->next; p != nullptr; p = p->next) {
    const auto* placement = static_cast<const CNode*>(p);
    for (const _VElement* f = m_Features.head; f != nullptr; f = f->next) {
      const auto* feature = static_cast<const CNode*>(f);
      if (facts.pfnIgnoredByPlans != nullptr && facts.pfnIgnoredByPlans(feature->m_pType)) continue;
      // The comparison is strict: a distance of exactly 6.0 still passes.
      if (NodeDistance(*placement, *feature, m_sAnchorLevel) < kFeatureSpacing) return false;
    }
    LONG width = 1;
    LONG depth = 1;
    FootprintSize(placement->m_pType, &width, &depth);
    MapPos at;
    at.FromCell(map, static_cast<SHORT>(origin.x + m_sAnchorX + placement->m_sX),
                static_cast<SHORT>(origin.y + m_sAnchorY + placement->m_sY));
    at.sp.level = m_sAnchorLevel;
    // The far corner lies one cell past the footprint: a building 4 wide at x 10 spans columns 10
    // to 13, and column 14 must be on the grid too.
    MapPos far = at;
    far.sp.x = static_cast<SHORT>(at.sp.x + width);
    far.sp.y = static_cast<SHORT>(at.sp.y + depth);
    if (!at.IsOnGrid() || !far.IsOnGrid()) return false;
    if (facts.pfnCanPlace == nullptr || !facts.pfnCanPlace(placement->m_pType, at, slot)) return false;
  }
  return true;
}

void CAIBasePlan::ApplyToPlace() {
  LONG minX = 0;
  LONG minY = 0;
  LONG maxX = 0;
  LONG maxY = 0;
  bool any = false;
  for (const _VElement* p = m_Placements.head; p != nullptr; p = p->next) {
    const auto* placement = static_cast<const CNode*>(p);
    LONG width = 1;
    LONG depth = 1;
    FootprintSize(placement->m_pType, &width, &depth);
    // The first placement seeds the bounds; starting from the zeros above would force offset 0
    // into every box. The maxima are exclusive, being offset plus size.
    if (!any) {
      minX = placement->m_sX;
      minY = placement->m_sY;
      maxX = placement->m_sX + width;
      maxY = placement->m_sY + depth;
      any = true;
      continue;
    }
    if (placement->m_sX < minX) minX = placement->m_sX;
    if (placement->m_sY < minY) minY = placement->m_sY;
    if (placement->m_sX + width > maxX) maxX = placement->m_sX + width;
    if (placement->m_sY + depth > maxY) maxY = placement->m_sY + depth;
  }
  // Mask cells cannot be negative, so offsets are shifted: with a smallest x of -3 and a largest
  // edge of 5, the shift is 3, the mask is 8 wide and offset -3 lands in column 0.
  const LONG shiftX = std::labs(minX);
  const LONG shiftY = std::labs(minY);
  const LONG maskWidth = shiftX + maxX;
  const LONG maskHeight = shiftY + maxY;
  // Set up before the test for an empty plan, so a plan without placements gets a mask of size 0
  // instead of keeping its previous one.
  m_Mask.Setup(m_pAIPlayer, static_cast<DWORD>(maskWidth > 0 ? maskWidth : 0),
               static_cast<DWORD>(maskHeight > 0 ? maskHeight : 0), 1, MapPos());
  const _VElement* first = m_Placements.head;
  if (first == nullptr) return;
  for (const _VElement* p = first->next; p != nullptr; p = p->next) {
    const auto* placement = static_cast<const CNode*>(p);
    const CGridShape* shape = PlanFootprint(placement->m_pType);
    // A type without footprint cells still marks one, matching the 1 x 1 that FootprintSize gives
    // for a missing shape.
    if (shape == nullptr || shape->pCells == nullptr || shape->iNumCells <= 0) {
      m_Mask.SetCell(placement->m_sX + shiftX, placement->m_sY + shiftY);
      continue;
    }
    for (LONG i = 0; i < shape->iNumCells; ++i)
      m_Mask.SetCell(placement->m_sX + shiftX + shape->pCells[i].x, placement->m_sY + shiftY + shape->pCells[i].y);
  }
}

// Turns the centre of the footprint, not its corner, and leaves the building's own width and depth
// as they are. Example without widthOnly: a 2 x 2 placement at (6, 3) by a 4 x 4 first one has c =
// 6 + 1 - 2 = 5 and e = 3 + 1 - 2 = 2. The turn gives (2 - 2 - 1, 2 + 5 - 1) = (-1, 6), the mirror
// (2 + 5 - 1, 2 - 2 - 1) = (6, -1).
void CAIBasePlan::TransformOffset(SHORT x, SHORT y, LONG w, LONG d, LONG w0, LONG d0, bool mirror, bool widthOnly,
                                  SHORT* outX, SHORT* outY) {
  const float h0x = static_cast<float>(w0) / 2.0f;
  const float h0y = static_cast<float>(d0) / 2.0f;
  const float hx = static_cast<float>(w) / 2.0f;
  const float hy = static_cast<float>(widthOnly ? w : d) / 2.0f;
  // The footprint centre relative to the first placement's centre.
  const float c = static_cast<float>(x) + hx - h0x;
  const float e = static_cast<float>(y) + hy - h0y;
  const float halfW = static_cast<float>(w) / 2.0f;
  const float halfD = static_cast<float>(d) / 2.0f;
  if (widthOnly) {
    // The plain square's arithmetic: the halves of the first placement
    // trade axes as its footprint would.
    if (!mirror) {
      *outX = RoundOffset(h0y - e - halfW);
      *outY = RoundOffset(h0x + c - halfD);
    } else {
      *outX = RoundOffset(h0y + c - halfW);
      *outY = RoundOffset(h0x - e - halfD);
    }
    return;
  }
  // (c, e) turns to (-e, c), or mirrors to (c, -e); the new offset is the
  // first centre plus that, less the placement's own halves.
  if (!mirror) {
    *outX = RoundOffset(h0x - e - halfW);
    *outY = RoundOffset(h0y + c - halfD);
  } else {
    *outX = RoundOffset(h0x + c - halfW);
    *outY = RoundOffset(h0y - e - halfD);
  }
}

void CAIBasePlan::SetPlace(const SAIBasePlanPlace& place) {
  m_sAnchorX = place.sAnchorX;
  m_sAnchorY = place.sAnchorY;
  m_sAnchorLevel = place.sLevel;
  m_Place = place.mpPlace;
  for (int i = 0; i < 3; ++i) {
    m_awParam[i] = place.awParam[i];
    m_adwParam[i] = place.adwParam[i];
  }
}

SAIBasePlanPlace CAIBasePlan::GetPlace() const {
  SAIBasePlanPlace place;
  place.sAnchorX = m_sAnchorX;
  place.sAnchorY = m_sAnchorY;
  place.sLevel = m_sAnchorLevel;
  place.mpPlace = m_Place;
  for (int i = 0; i < 3; ++i) {
    place.awParam[i] = m_awParam[i];
    place.adwParam[i] = m_adwParam[i];
  }
  return place;
}

// The source plan stays untouched. The flag word, mask and distances are not carried over, so the
// new plan needs its own Finalise and ApplyToPlace. Without a list the returned pointer is the
// only hold on it.
CAIBasePlan* CAIBasePlan::Transform(bool mirror, CAIChain* list) const {
  CAIBasePlan* plan = AINew<CAIBasePlan>(m_pAIPlayer, m_pAIPlayer);
  if (list != nullptr) list->AddTail(plan);
  plan->m_sName = m_sName;
  plan->m_bKind = m_bKind;
  plan->SetPlace(GetPlace());
  const auto* first = static_cast<const CNode*>(m_Placements.head);
  if (first != nullptr) {
    // The pivot is copied unchanged and must be added first, so that it is the new plan's first
    // placement too.
    plan->AddPlacement(first->m_sX, first->m_sY, first->m_pType);
    LONG w0 = 1;
    LONG d0 = 1;
    FootprintSize(first->m_pType, &w0, &d0);
    for (const _VElement* p = first->next; p != nullptr; p = p->next) {
      const auto* placement = static_cast<const CNode*>(p);
      LONG w = 1;
      LONG d = 1;
      FootprintSize(placement->m_pType, &w, &d);
      // Offsets are relative to the first placement: move to its corner,
      // turn, and back.
      SHORT x = 0;
      SHORT y = 0;
      TransformOffset(static_cast<SHORT>(placement->m_sX - first->m_sX), static_cast<SHORT>(placement->m_sY - first->m_sY),
                      w, d, w0, d0, mirror, false, &x, &y);
      plan->AddPlacement(static_cast<SHORT>(x + first->m_sX), static_cast<SHORT>(y + first->m_sY), placement->m_pType);
    }
  }
  // Needs the place set above. Features are found again rather than turned, because the map's
  // resources stay where they are.
  plan->CollectFeatures();
  return plan;
}

bool CAIBasePlan::GetPlacementPosition(const CAIP_BaseStd* base, const SEntityType* type, MapPos* out) const {
  if (base == nullptr || type == nullptr) return false;
  const SAIBasePlanFacts& facts = AIGetBasePlanFacts();
  const DWORD have = facts.pfnBaseCount != nullptr ? facts.pfnBaseCount(base, type) : 0;
  DWORD seen = 0;
  for (const _VElement* p = m_Placements.head; p != nullptr; p = p->next) {
    const auto* placement = static_cast<const CNode*>(p);
    if (placement->m_pType != type) continue;
    // Skips as many placements of the type as the base has: with 2 present, the first two pass by
    // and the third is used. If the base has as many as the plan holds, the loop runs out and the
    // answer is false.
    if (seen++ < have) continue;
    // Copied from the base for its map; the cell and level are then overwritten with the plan's.
    MapPos at = base->m_mpPos;
    at.sp.x = static_cast<SHORT>(m_sAnchorX + placement->m_sX);
    at.sp.y = static_cast<SHORT>(m_sAnchorY + placement->m_sY);
    at.sp.level = m_sAnchorLevel;
    const BYTE slot = m_pAIPlayer != nullptr ? m_pAIPlayer->GetSlot() : 0;
    // A refused placement ends the search: later placements of the type are not tried, and out
    // keeps its old value.
    if (facts.pfnCanPlace == nullptr || !facts.pfnCanPlace(type, at, slot)) return false;
    if (out != nullptr) *out = at;
    return true;
  }
  return false;
}
