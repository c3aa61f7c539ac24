/*
 * Fills three debug pages with live data about the entity selected in the shape page source. Each
 * Update fetches the selection, returns early when its data is absent, then rewrites the text
 * element and redraws the graphics elements one by one, skipping those that are hidden. Drawings
 * are addressed by an element index that a page registers on its own canvas at construction; a
 * canvas set from outside replaces that canvas as the drawing target, while the page's elements
 * still decide visibility. The canvas and the host source are shared through file-level pointers
 * set by the two setters.
 */
#include "world/attributes/movement/MoveDebugPages.h"

#include <string>

#include "world/attributes/combat/AttackPath.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/formations/FormationGroup.h"
#include "world/attributes/movement/MoveController.h"
#include "world/entities/Entity.h"
#include "world/map/Map.h"
#include "world/worldgrid/WorldGrid.h"

namespace {

// Both pointers are borrowed: nothing here deletes them, so whoever sets one must keep the object
// alive or set null again before destroying it.
IDebugPageCanvas* g_pMovePageCanvas = nullptr;
IHostPageSource* g_pHostPageSource = nullptr;

// The entity's second flag word: it stands aside for others and takes
// enemies for fixed bodies when it looks for a path.
constexpr DWORD kMovePageStandAsideFlag = 0x8000;
constexpr float kMovePageMarkerSize = 0.5f;
constexpr float kMovePageLineWidth = 1.0f;
constexpr DWORD kMovePageBlue = 0xFF0000FFu;
constexpr DWORD kMovePageWhite = 0xFFFFFFFFu;

// A missing name becomes an empty string because the result goes straight into a %s format, which
// must not receive null.
const char* MovePageName(const SEntity* entity) {
  const char* text = entity->strName.GetText();
  return text != nullptr ? text : "";
}

SEntity* MovePageSelection() {
  IShapePageSource* source = GetShapePageSource();
  return source != nullptr ? source->GetSelectedEntity() : nullptr;
}

// The dump text as the pages print it: at most the text buffer's size.
void MovePagePrintDump(CDebugTextElement& info, std::string& dump) {
  // A dump of 99999 characters stays whole; one of 100000 or more is cut to 99999. The cut is made
  // in the caller's string.
  if (dump.size() >= CMovePathPage::kDumpLimit) dump.resize(CMovePathPage::kDumpLimit - 1);
  info.Printf("\n Dump info: \n %s", dump.c_str());
}

// The canvas while the element is visible (the one set, else the page's
// own), else null.
IDebugPageCanvas* MovePageCanvasFor(const CDebugElement* element, CDebugGfxCanvas& own) {
  if (element == nullptr || !element->IsVisible()) return nullptr;
  return g_pMovePageCanvas != nullptr ? g_pMovePageCanvas : &own;
}

// A drawing of the page, element index on the page's own canvas.
CDebugGfxElement* MovePageDrawing(const char* name, CDebugNode* page, CDebugGfxCanvas& own, int index) {
  // The canvas gets a plain pointer under the given index, and the page keeps the same pointer and
  // deletes it in its destructor.
  auto* element = new CDebugGfxElement(name, page, false);
  own.SetElement(index, element);
  return element;
}

}  // namespace

void SetMovePageCanvas(IDebugPageCanvas* canvas) { g_pMovePageCanvas = canvas; }
void SetHostPageSource(IHostPageSource* source) { g_pHostPageSource = source; }

CMovePathPage::CMovePathPage(CDebugNode* parentNode)
    : CDebugNode("Move", parentNode), m_Info("Info", this, false, kInfoLines) {
  // The drawings are made in the body rather than the initialiser list because m_Canvas is
  // declared after the pointers and is not yet constructed while they are initialised.
  m_pPath = MovePageDrawing("Path", this, m_Canvas, kMovePagePath);
  m_pPathTest = MovePageDrawing("PathTest", this, m_Canvas, kMovePagePathTest);
  m_pAttackPathTest = MovePageDrawing("AttackPathTest", this, m_Canvas, kMovePageAttackPathTest);
}

CMovePathPage::~CMovePathPage() {
  delete m_pPath;
  delete m_pPathTest;
  delete m_pAttackPathTest;
}

void CMovePathPage::Update() {
  SEntity* entity = MovePageSelection();
  const MovePart* part = g_pCAMove != nullptr ? g_pCAMove->GetMovePart(entity) : nullptr;
  if (part == nullptr) return;
  if (m_Info.IsVisible()) {
    m_Info.Clear();
    m_Info.Printf("Entity name: %s, id: %d", MovePageName(entity), static_cast<int>(entity->Id.wId));
    std::string dump;
    part->Dump(dump);
    MovePagePrintDump(m_Info, dump);
  }
  if (IDebugPageCanvas* canvas = MovePageCanvasFor(m_pPath, m_Canvas)) {
    // Clearing comes before the path lookup, so an entity without a path shows an empty drawing
    // instead of the previous one.
    canvas->Clear(kMovePagePath);
    if (const CAttackPath* path = GetFormationServices()->GetMovePath(entity)) path->Draw(canvas, kMovePagePath);
  }
  DrawTestPath(entity, kMovePagePathTest, true);
  DrawTestPath(entity, kMovePageAttackPathTest, false);
}

void CMovePathPage::DrawTestPath(SEntity* entity, int element, bool standAside) {
  IDebugPageCanvas* canvas =
      MovePageCanvasFor(element == kMovePagePathTest ? m_pPathTest : m_pAttackPathTest, m_Canvas);
  if (canvas == nullptr) return;
  // The old test path goes before the cursor is asked for; with no cursor position the element
  // therefore ends up empty.
  canvas->Clear(element);
  MapPos cursor;
  IShapePageSource* source = GetShapePageSource();
  if (source == nullptr || !source->GetCursor(&cursor)) return;
  if (standAside)
    entity->dwFlags2 |= kMovePageStandAsideFlag;
  else
    entity->dwFlags2 &= ~kMovePageStandAsideFlag;
  // The search runs in a local path object with its own point limit, which leaves the path held by
  // the entity's move part alone.
  CAttackPath path(kTestPathLimit);
  Complexid target;
  target.AssignMapPos(cursor);
  path.Request(entity, target, nullptr, 0.0f);
  path.Draw(canvas, element);
}

CFormationPage::CFormationPage(CDebugNode* parentNode)
    : CDebugNode("Formation", parentNode), m_Info("Info", this, false, kInfoLines) {
  m_pTargetPoses = MovePageDrawing("TargetPoses", this, m_Canvas, kMovePageTargetPoses);
}

CFormationPage::~CFormationPage() { delete m_pTargetPoses; }

void CFormationPage::Update() {
  SEntity* entity = MovePageSelection();
  if (entity == nullptr) return;
  IFormationServices* services = GetFormationServices();
  FormationGroup* group = services->GetFormation(entity);
  if (group == nullptr) return;
  if (m_Info.IsVisible()) {
    m_Info.Clear();
    std::string dump;
    group->Dump(dump);
    MovePagePrintDump(m_Info, dump);
  }
  IDebugPageCanvas* canvas = MovePageCanvasFor(m_pTargetPoses, m_Canvas);
  if (canvas == nullptr) return;
  canvas->Clear(kMovePageTargetPoses);
  for (CEntityListNode* node = group->GetMembers().GetHead(); node != nullptr; node = CEntityList::NextOf(node)) {
    const SEntity* member = node->m_Id.Resolve();
    if (member == nullptr) break;
    MapPos goal;
    // A member without a formation goal is passed over and the loop goes on with the next one.
    if (!services->GetFormationGoal(member, &goal)) continue;
    // On the ground under the goal.
    const Vec3 at{goal.fp.x, goal.fp.y, GetMapHeightAt(goal.GetMap(), goal.fp)};
    canvas->Marker(kMovePageTargetPoses, at, kMovePageMarkerSize, kMovePageBlue, nullptr);
    const std::string label = std::to_string(static_cast<int>(member->wTypeIndex));
    canvas->Label(kMovePageTargetPoses, at, label.c_str(), kMovePageMarkerSize, kMovePageWhite);
    // The line joins the member's present centre to its goal on the ground, so its length shows
    // how far the member still is from its place.
    canvas->Line(kMovePageTargetPoses, member->fpCenterPos, at, kMovePageLineWidth, kMovePageWhite);
  }
}

CHostPage::CHostPage(CDebugNode* parentNode)
    : CDebugNode("OnGarrison", parentNode), m_Info("TextInfo", this, false, kInfoLines) {
  m_pRange = MovePageDrawing("Range", this, m_Canvas, kMovePageRange);
  m_pEntryPoints = MovePageDrawing("EntryPoints", this, m_Canvas, kMovePageEntryPoints);
}

CHostPage::~CHostPage() {
  delete m_pRange;
  delete m_pEntryPoints;
}

void CHostPage::PrintEntities(const std::vector<EntityId>& ids) {
  for (const EntityId& id : ids) {
    const SEntity* entity = id.Resolve();
    if (entity == nullptr) break;
    m_Info.Printf("   id: %d   %s", static_cast<int>(entity->Id.wId), MovePageName(entity));
  }
}

void CHostPage::Update() {
  SEntity* host = MovePageSelection();
  // The host source, the garrison controller and the controller's data for the selected entity
  // must all exist; otherwise text and drawings keep their last content.
  if (host == nullptr || g_pHostPageSource == nullptr || g_pCAOnGarrison == nullptr ||
      g_pCAOnGarrison->GetEntityData(host) == nullptr)
    return;
  if (m_Info.IsVisible()) {
    m_Info.Clear();
    m_Info.Printf("EntityID: %d  %s", static_cast<int>(host->Id.wId), MovePageName(host));
    // The space is a float and the cast drops the fraction: 3.7 is printed as 3.
    m_Info.Printf("Occupied space: %d", static_cast<int>(g_pHostPageSource->GetOccupiedSpace(host)));
    m_Info.Printf("Garrisoners:");
    PrintEntities(g_pHostPageSource->GetOccupants(host));
    m_Info.Printf("Produced:");
    m_Info.Printf("Coming:");
    PrintEntities(g_pHostPageSource->GetComing(host));
  }
  if (IDebugPageCanvas* canvas = MovePageCanvasFor(m_pRange, m_Canvas)) canvas->Clear(kMovePageRange);
  IDebugPageCanvas* canvas = MovePageCanvasFor(m_pEntryPoints, m_Canvas);
  if (canvas == nullptr) return;
  canvas->Clear(kMovePageEntryPoints);
  for (int sector = 0; sector < kSectorCount; ++sector) {
    for (const MapPos& entry : g_pHostPageSource->GetEntryPoints(host, sector)) {
      Vec3 at = entry.GetWorldPos();
      // Each sector is drawn one unit higher than the one before, from 0 up to 5 for the last,
      // which keeps entries apart when sectors share a position.
      at.z += static_cast<float>(sector);
      canvas->Marker(kMovePageEntryPoints, at, kMovePageMarkerSize, kMovePageBlue, nullptr);
    }
  }
}
