/*
 * Draws the attack state of entities for debugging, as text and as lines, a range mark and a path
 * on a canvas. Update drives it all: it first redraws the target lines around the mouse, then the
 * elements of the selected entity. Each graphics pass asks CanvasFor for a canvas, clears its own
 * element there and draws it afresh, so passes don't wipe each other. The canvas set through
 * SetAttackPageCanvas is shared by all nodes and takes precedence over a node's own.
 */
#include "world/attributes/combat/AttackDebugNode.h"

#include <algorithm>
#include <string>
#include <vector>

#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/entities/Entity.h"
#include "world/worldgrid/OnWorld.h"
#include "world/worldgrid/WorldGrid.h"

namespace {

// Borrowed, not owned: nothing here deletes it, so it must outlive its use or be set back to null
// first.
IDebugPageCanvas* g_pAttackPageCanvas = nullptr;

constexpr float kAttackNodeLineWidth = 1.0f;
constexpr DWORD kAttackNodeRangeColour = 0xFFFFFFFFu;

// The fallback keeps a null pointer from reaching the %s in Update.
const char* AttackNodeName(const SEntity* entity) {
  const char* text = entity->strName.GetText();
  return text != nullptr ? text : "";
}

// The id must resolve back to this same pointer, which rejects an entity whose id now yields
// another one or none.
bool AttackNodeIsLive(const SEntity* entity) {
  return entity != nullptr && entity->Id.Resolve() == entity && entity->DeadTime == 0;
}

// The line from the entity to its attack target, red for a player's entity
// and blue for one of slot 0; nothing without a target.
void AttackNodeTargetLine(IDebugPageCanvas* canvas, int element, const SEntity* entity) {
  const SEntity* target = CAAttack::GetTargetEntity(entity);
  if (target == nullptr) return;
  canvas->Line(element, entity->fpCenterPos, target->fpCenterPos, kAttackNodeLineWidth,
               entity->Owner != 0 ? CAttackDebugNode::kPlayerColour : CAttackDebugNode::kNatureColour);
}

}  // namespace

void SetAttackPageCanvas(IDebugPageCanvas* canvas) { g_pAttackPageCanvas = canvas; }

CAttackDebugNode::CAttackDebugNode(const char* name, CDebugNode* parentNode)
    : CDebugNode(name, parentNode), m_Info("TextInfo", this, false, kInfoLines) {
  m_pRange = new CDebugGfxElement("Range", this, false);
  m_pTarget = new CDebugGfxElement("Target", this, false);
  m_pMassTarget = new CDebugGfxElement("MassTarget", this, false);
  m_pAttackPath = new CDebugGfxElement("AttackPath", this, false);
  // The draw calls name an element only by index, so each index must be bound to the element whose
  // visibility Update tests for it.
  m_Canvas.SetElement(kAttackNodeRange, m_pRange);
  m_Canvas.SetElement(kAttackNodeTarget, m_pTarget);
  m_Canvas.SetElement(kAttackNodeMassTarget, m_pMassTarget);
  m_Canvas.SetElement(kAttackNodeAttackPath, m_pAttackPath);
}

// A null result makes Update skip the clearing as well as the drawing.
IDebugPageCanvas* CAttackDebugNode::CanvasFor(const CDebugElement* element) {
  if (element == nullptr || !element->IsVisible()) return nullptr;
  return g_pAttackPageCanvas != nullptr ? g_pAttackPageCanvas : &m_Canvas;
}

CAttackDebugNode::~CAttackDebugNode() {
  delete m_pRange;
  delete m_pTarget;
  delete m_pMassTarget;
  delete m_pAttackPath;
}

// Every live entity of the world cells within the reach of the mouse whose
// centre lies within the reach, each once.
void CAttackDebugNode::DrawMassTargets(IDebugPageCanvas* canvas) {
  IShapePageSource* source = GetShapePageSource();
  MapPos cursor;
  if (source == nullptr || !source->GetCursor(&cursor) || !IsMapPosValid(cursor)) return;
  CWorldAttribute* world = GetMapPosWorld(cursor);
  if (world == nullptr) return;
  const Vec3 at = cursor.GetWorldPos();
  CellPos centre;
  CellPosFromVec3(&centre, at);
  centre.Halve();
  // World cells are two world units wide.
  const LONG reach = static_cast<LONG>(kMassTargetRadius / 2.0f) + 1;
  std::vector<const SEntity*> seen;
  // A radius of 20 gives a reach of 11 cells, so 23 by 23 chains are walked around the centre.
  for (LONG y = centre.y - reach; y <= centre.y + reach; ++y) {
    for (LONG x = centre.x - reach; x <= centre.x + reach; ++x) {
      for (SCellNode* node = world->GetChainHead(x, y); node != nullptr; node = node->pNext) {
        const SEntity* entity = node->pEntity;
        if (!AttackNodeIsLive(entity) || std::find(seen.begin(), seen.end(), entity) != seen.end()) continue;
        // Noted before the distance test, so an entity found too far away is not measured again
        // when another chain holds it.
        seen.push_back(entity);
        const float dx = entity->fpCenterPos.x - at.x;
        const float dy = entity->fpCenterPos.y - at.y;
        // Compared as squares and without height: offsets of 12 and 16 give exactly 400, which
        // still counts as inside.
        if (dx * dx + dy * dy > kMassTargetRadius * kMassTargetRadius) continue;
        AttackNodeTargetLine(canvas, kAttackNodeMassTarget, entity);
      }
    }
  }
}

void CAttackDebugNode::Update() {
  // Done before the selection is looked at, so these lines need no selected entity.
  if (IDebugPageCanvas* canvas = CanvasFor(m_pMassTarget)) {
    canvas->Clear(kAttackNodeMassTarget);
    DrawMassTargets(canvas);
  }
  IShapePageSource* source = GetShapePageSource();
  SEntity* entity = source != nullptr ? source->GetSelectedEntity() : nullptr;
  // Without a live selected entity that has an attack part, the elements below are neither cleared
  // nor redrawn.
  if (!AttackNodeIsLive(entity)) return;
  const CAttackPart* part = CAAttack::GetAttackPart(entity);
  if (part == nullptr) return;
  if (m_Info.IsVisible()) {
    m_Info.Clear();
    m_Info.Printf("Entity name: %s, id: %d", AttackNodeName(entity), static_cast<int>(entity->Id.wId));
    m_Info.Printf("AttackRange: %.5f", static_cast<double>(CAAttack::GetWeaponRange(entity, 0)));
    std::string dump;
    if (g_pCAAttack != nullptr) g_pCAAttack->DumpAttack(entity, dump);
    // A dump of 100000 characters is cut to 99999, leaving room for the terminator within the
    // limit; one of 99999 stays whole.
    if (dump.size() >= kDumpLimit) dump.resize(kDumpLimit - 1);
    m_Info.Printf("\n Dump info: \n %s", dump.c_str());
  }
  if (IDebugPageCanvas* canvas = CanvasFor(m_pRange)) {
    canvas->Clear(kAttackNodeRange);
    canvas->Flag(kAttackNodeRange, entity->fpCenterPos, CAAttack::GetWeaponRange(entity, 0) + 1.0f,
                 kAttackNodeRangeColour);
  }
  if (IDebugPageCanvas* canvas = CanvasFor(m_pTarget)) {
    canvas->Clear(kAttackNodeTarget);
    AttackNodeTargetLine(canvas, kAttackNodeTarget, entity);
  }
  if (IDebugPageCanvas* canvas = CanvasFor(m_pAttackPath)) {
    canvas->Clear(kAttackNodeAttackPath);
    // This is the part's own route, into which CAttackPart::Start clones a path supplied with the
    // order.
    part->m_AttackPath.Draw(canvas, kAttackNodeAttackPath);
  }
}
