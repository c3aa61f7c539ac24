/*
 * Shows the selected entity's projectile and previews its flight to the cursor. Update finds the
 * projectile, moves it to the selected entity, prints its dump, then launches its real part and
 * samples one position per frame ahead. The part is stopped again afterwards, so the preview
 * leaves no flight running. Drawing therefore changes live entity state: position, target and
 * flight values.
 */
#include "world/attributes/movement/WorldMoveDebugPage.h"

#include <string>

#include "core/thinkers/Thinker.h"
#include "world/attributes/control/ShapePage.h"
#include "world/attributes/movement/WorldMove.h"
#include "world/entities/Entity.h"

const char* const CWorldMoveDebugPage::kDrawingNames[kDrawingCount] = {"Path", "PathSimulate"};

CWorldMoveDebugPage::CWorldMoveDebugPage(CAWorldMove* control, CDebugNode* parentNode)
    : CDebugNode(control->GetName(), parentNode), m_pControl(control), m_Info("Info", this, false, kInfoLines) {
  for (int i = 0; i < kDrawingCount; ++i)
    m_apDrawings[i] = new CDebugGfxElement(kDrawingNames[i], this, false);
}

CWorldMoveDebugPage::~CWorldMoveDebugPage() {
  for (CDebugGfxElement*& element : m_apDrawings) {
    delete element;
    element = nullptr;
  }
}

void CWorldMoveDebugPage::Update() {
  IShapePageSource* source = GetShapePageSource();
  SEntity* selected = source != nullptr ? source->GetSelectedEntity() : nullptr;
  SEntity* projectile = GetWorldMoveProjectile(selected);
  // A projectile implies a selected entity and a source, since a null entity yields no projectile.
  // Both are used unchecked below.
  if (projectile == nullptr) return;
  // The projectile starts where the selected entity stands.
  projectile->mpPos = selected->mpPos;
  // Launch takes its start from this centre, so it must be set before the preview.
  projectile->fpCenterPos = selected->fpCenterPos;
  if (m_Info.IsVisible()) {
    m_Info.Clear();
    const char* name = projectile->strName.GetText();
    m_Info.Printf("Entity name: %s, id: %d", name != nullptr ? name : "", static_cast<int>(projectile->Id.wId));
    std::string dump;
    m_pControl->DumpEntity(projectile, dump);
    if (dump.size() > kDumpLimit) dump.resize(kDumpLimit);
    m_Info.Printf("\n Dump info: \n %s", dump.c_str());
  }
  if (CDebugGfxElement* path = m_apDrawings[kDrawingPath]; path->IsVisible()) {
    m_PathMarkers.clear();
    path->Clear();
    MapPos cursor;
    WorldMovePart* part = m_pControl->GetWorldMovePart(projectile);
    if (part != nullptr && source->GetCursor(&cursor)) {
      Complexid target;
      target.AssignMapPos(cursor);
      part->Launch(target, 0, 0, 0.0f);
      for (DWORD frame = XxxGetGameServerFrame(); static_cast<int>(m_PathMarkers.size()) < kPathMaxMarkers; ++frame) {
        m_PathMarkers.push_back(part->GetFlightPos(frame));
        // GetFlightPos has just set Progress. Testing after the push keeps the end point: a rate
        // of 0.25 gives five markers, at 0, 0.25, 0.5, 0.75 and 1.
        if (!(part->Progress < 1.0f)) break;
      }
      part->Stop();
    }
    CDebugGfxCanvas canvas;
    canvas.SetElement(kDrawingPath, path);
    // Without a part or a cursor the list is empty here, and the cleared element stays blank.
    for (const Vec3& at : m_PathMarkers) canvas.Marker(kDrawingPath, at, kPathMarkerSize, kPathMarkerColour, nullptr);
  }
}
