#include "engine/world/DebugShapeRenderer.h"

#include <cmath>

#include "core/containers/XxxTreeNode.h"
#include "core/errors/ResultCodes.h"
#include "engine/device/W3DebugShape.h"
#include "engine/device/W3Device.h"
#include "engine/texture/W3Texture.h"
#include "engine/world/GroundDecalRenderer.h"
#include "engine/world/WorldMarks.h"
#include "engine/world/WorldRenderer.h"
#include "files/DebugCentre.h"
#include "files/DebugGfxElement.h"
#include "gamedata/entities/EntityType.h"
#include "engine/objects/W3Object.h"
#include "world/entities/EntityTypes.h"
#include "gameserver/players/MoneyTycoon.h"
#include "gameserver/server/GameServerDebug.h"
#include "world/areas/AreaDebugPage.h"
#include "world/attributes/combat/AttackDebugNode.h"
#include "world/attributes/control/ShapePage.h"
#include "world/attributes/movement/MoveDebugPages.h"
#include "world/attributes/movement/WorldMoveDebugPage.h"
#include "world/attributes/sight/SightDebugNode.h"
#include "world/entities/PlayerDebugLists.h"
#include "world/visual/W3EntityControl.h"
#include "platform/d3d9/D3DXMath.h"
#include "world/math/FastMath.h"
#include "world/math/Vectors.h"

namespace {

// The texture group of the world's textures.
constexpr int kDebugTextureGroup = 2;
constexpr LONG kDebugCircleSegments = 32;
// The player number of the global entity-type table.
constexpr int kDebugGlobalTypes = 255;

D3DVECTOR WorldOf(float x, float y, float height) { return D3DVECTOR{x, height, -y}; }

void NoteText(const Vec3& position, const char* text, DWORD colour, void* context) {
  static_cast<IDebugShapeTarget*>(context)->Text(D3DVECTOR{position.x, position.y, position.z}, text, colour);
}

// A shape at a canvas position (half cells and height) with a canvas size.
CDebugDrawable CanvasShape(BYTE kind, const Vec3& at, float size, DWORD colour) {
  CDebugDrawable d;
  d.kind = kind;
  d.x = at.x / 2.0f;
  d.y = at.y / 2.0f;
  d.height = at.z;
  d.size = size * 0.25f;
  d.colour = colour;
  return d;
}

// An arrow picture from one canvas position to another.
CDebugDrawable CanvasArrow(const Vec3& from, const Vec3& to, DWORD colour) {
  CDebugDrawable d = CanvasShape(3, from, 4.0f, colour);
  d.direction[0] = (to.x - from.x) / 2.0f;
  d.direction[1] = (to.y - from.y) / 2.0f;
  d.direction[2] = to.z - from.z;
  return d;
}

// The debug component's switches and the canvas elements they show.
struct SServerCanvasSwitch {
  int element;
  const char* name;
};
constexpr SServerCanvasSwitch kServerCanvasSwitches[] = {
    {GameServerDebug::kCanvasGroundOcc, "GroundOcc"},
    {GameServerDebug::kCanvasAirOcc, "AirOcc"},
};

// Where each kind of page finds its canvas.
constexpr void (*kPageCanvasSetters[CDebugShapeRenderer::kPageCanvasCount])(IDebugPageCanvas*) = {
    &SetShapePageCanvas, &SetAreaPageCanvas, &SetSightPageCanvas, &SetAttackPageCanvas, &SetMovePageCanvas};

// A drawing of a page: the element that switches it and its index on the
// canvas of its kind of page.
struct SPageDrawing {
  const CDebugElement* element;
  int index;
};

// The canvas drawings of a page node (none for a node of another kind) and
// the canvas they are on.
int PageDrawingsOf(const CDebugNode* node, SPageDrawing* out, CDebugShapeRenderer::EPageCanvas* canvas) {
  CDebugNode* page = const_cast<CDebugNode*>(node);
  int n = 0;
  const auto add = [&](const CDebugElement* element, int index) { out[n++] = SPageDrawing{element, index}; };
  if (auto* shape = dynamic_cast<CShapeDebugPage*>(page)) {
    *canvas = CDebugShapeRenderer::kShapePage;
    for (int i = 0; i < CShapeDebugPage::kDrawingCount; ++i) add(shape->GetDrawing(i), i);
  } else if (auto* area = dynamic_cast<CAreaDebugPage*>(page)) {
    *canvas = CDebugShapeRenderer::kAreaPage;
    for (int i = 0; i < CAreaDebugPage::kDrawingCount; ++i) add(area->GetDrawing(i), i);
  } else if (auto* sight = dynamic_cast<CSightDebugNode*>(page)) {
    *canvas = CDebugShapeRenderer::kSightPage;
    for (int i = 0; i < CSightDebugNode::kDrawingCount; ++i) add(sight->GetDrawing(i), i);
  } else if (auto* attack = dynamic_cast<CAttackDebugNode*>(page)) {
    *canvas = CDebugShapeRenderer::kAttackPage;
    add(attack->GetRange(), kAttackNodeRange);
    add(attack->GetTarget(), kAttackNodeTarget);
    add(attack->GetMassTarget(), kAttackNodeMassTarget);
    add(attack->GetAttackPath(), kAttackNodeAttackPath);
  } else if (auto* move = dynamic_cast<CMovePathPage*>(page)) {
    *canvas = CDebugShapeRenderer::kMovePages;
    add(move->GetPath(), kMovePagePath);
    add(move->GetPathTest(), kMovePagePathTest);
    add(move->GetAttackPathTest(), kMovePageAttackPathTest);
  } else if (auto* formation = dynamic_cast<CFormationPage*>(page)) {
    *canvas = CDebugShapeRenderer::kMovePages;
    add(formation->GetTargetPoses(), kMovePageTargetPoses);
  } else if (auto* host = dynamic_cast<CHostPage*>(page)) {
    *canvas = CDebugShapeRenderer::kMovePages;
    add(host->GetRange(), kMovePageRange);
    add(host->GetEntryPoints(), kMovePageEntryPoints);
  }
  return n;
}

}  // namespace

SDebugShapeSources g_DebugShapeSources;

// ---------------------------------------------------------------- the canvas

void CDebugShapeCanvas::Add(int element, const CDebugDrawable& shape) {
  if (element < 0 || element >= kElements) return;
  if (!std::isfinite(shape.x) || !std::isfinite(shape.y) || !std::isfinite(shape.height)) return;
  m_aShapes[element].push_back(shape);
}

void CDebugShapeCanvas::Clear(int element) {
  if (element >= 0 && element < kElements) m_aShapes[element].clear();
}

void CDebugShapeCanvas::Marker(int element, const Vec3& at, float size, DWORD colour, const SEntity*) {
  Add(element, CanvasShape(0, at, size, colour));
}

void CDebugShapeCanvas::Line(int element, const Vec3& from, const Vec3& to, float width, DWORD colour) {
  CDebugDrawable d = CanvasShape(7, from, width, colour);
  d.x2 = to.x / 2.0f;
  d.y2 = to.y / 2.0f;
  d.height2 = to.z;
  Add(element, d);
}

void CDebugShapeCanvas::Label(int element, const Vec3& at, const char* text, float, DWORD colour) {
  CDebugDrawable d = CanvasShape(6, at, 4.0f, colour);
  d.text = text != nullptr ? text : "";
  if (d.text.size() > CDebugDrawable::kMaxText) d.text.resize(CDebugDrawable::kMaxText);
  Add(element, d);
}

void CDebugShapeCanvas::Circle(int element, const Vec3& centre, float radius, DWORD colour) {
  Add(element, CanvasShape(4, centre, radius, colour));
}

void CDebugShapeCanvas::Flag(int element, const Vec3& at, float radius, DWORD colour) {
  Add(element, CanvasShape(1, at, radius, colour));
}

void CDebugShapeCanvas::Arrow(int element, const Vec3& from, const Vec3& to, float, DWORD colour) {
  Add(element, CanvasArrow(from, to, colour));
}

const std::vector<CDebugDrawable>& CDebugShapeCanvas::GetShapes(int element) const {
  static const std::vector<CDebugDrawable> kNone;
  return element >= 0 && element < kElements ? m_aShapes[element] : kNone;
}

// ---------------------------------------------------------------- the drawer

CDebugShapeRenderer::~CDebugShapeRenderer() {
  if (m_bServerTaken) {
    GameServerDebug::SetCanvas(nullptr);
    if (g_DebugShapeSources.pServer == &m_ServerShapes) g_DebugShapeSources.pServer = nullptr;
  }
  if (m_bPagesTaken) {
    for (auto* set : kPageCanvasSetters) set(nullptr);
  }
  if (m_pArrow != nullptr) m_pArrow->Release();
  if (m_pCircle != nullptr) m_pCircle->Release();
}

DWORD CDebugShapeRenderer::Init(CWorldRenderer* world, CW3Device* device) {
  m_pWorld = world;
  m_pDevice = device;
  m_ServerShapes.alwaysVisible = 1;
  GameServerDebug::SetCanvas(&m_ServerCanvas);
  g_DebugShapeSources.pServer = &m_ServerShapes;
  m_bServerTaken = true;
  for (int i = 0; i < kPageCanvasCount; ++i) kPageCanvasSetters[i](&m_aPageCanvases[i]);
  m_bPagesTaken = true;
  return 0;
}

void CDebugShapeRenderer::GatherServerShapes() {
  m_ServerShapes.Clear();
  GameServerDebug* debug = g_pGameServerDebug;
  for (const SServerCanvasSwitch& entry : kServerCanvasSwitches) {
    const CDebugElement* on = debug != nullptr ? debug->GetSwitch(entry.name) : nullptr;
    if (on == nullptr || on->enabled == 0) {
      m_ServerCanvas.Clear(entry.element);
      continue;
    }
    for (const CDebugDrawable& d : m_ServerCanvas.GetShapes(entry.element)) m_ServerShapes.AddDrawable(d);
  }
}

void CDebugShapeRenderer::SetShapes(CW3DebugShape* const shapes[3], CGroundDecalRenderer* decals,
                                    CW3SpriteBatch* sprites) {
  // By their kinds: the cube (3), then 2 and 1.
  static constexpr INT kKinds[3] = {3, 2, 1};
  for (int i = 0; i < 3; ++i) {
    m_apMeshes[i] = nullptr;
    for (int j = 0; j < 3; ++j) {
      if (shapes[j] != nullptr && shapes[j]->GetKind() == kKinds[i]) m_apMeshes[i] = shapes[j];
    }
  }
  m_pDecals = decals;
  m_pSprites = sprites;
}

DWORD CDebugShapeRenderer::LoadTextures(CResourceSource* provider) {
  if (m_pDevice == nullptr) return XXX_OK;
  if (m_pArrow == nullptr) {
    const DWORD result = m_pDevice->LoadTexture(&m_pArrow, provider, kDebugArrowTexture, kDebugTextureGroup, 0, true);
    if (XxxFailed(result)) return result;
  }
  if (m_pCircle == nullptr) {
    const DWORD result =
        m_pDevice->LoadTexture(&m_pCircle, provider, kDebugCircleTexture, kDebugTextureGroup, 0, true);
    if (XxxFailed(result)) return result;
  }
  return 0;
}

bool CDebugShapeRenderer::Overlaps(const SWorldView& view, float x, float y, float s) {
  if (view.x0 > x + s || view.x1 < x - s) return false;
  if (view.y0 > y + s || view.y1 < y - s) return false;
  return true;
}

void CDebugShapeRenderer::Draw(const SWorldView& view, const void* map) {
  for (int player = 0; player < kPlayerDebugListCount; ++player) {
    for (const auto& element : GetPlayerDebugList(player)->GetElements()) DrawList(view, element.get(), map);
  }
  g_MoneyTycoon.SetTextSink(&NoteText, m_pTarget);
  g_MoneyTycoon.Draw(map);
  g_MoneyTycoon.SetTextSink(nullptr, nullptr);
  if (g_DebugShapeSources.pServer == &m_ServerShapes) GatherServerShapes();
  DrawList(view, g_DebugShapeSources.pServer, map);
  DrawList(view, g_pTestGfx, map);
  DrawList(view, &g_W3EntityControl.GetDebugShapes(), map);
  if (g_pDebugControl == nullptr) return;
  // The shown page refills its elements before they are drawn.
  if (CDebugNode* page = g_pDebugControl->GetCurrentPage()) page->Update();
  DrawNode(view, g_pDebugControl->GetRoot(), map);
}

void CDebugShapeRenderer::DrawNode(const SWorldView& view, const void* node, const void* map) {
  const CDebugNode* page = static_cast<const CDebugNode*>(node);
  if (page == nullptr) return;
  for (CXxxLinkItem* item = page->GetElements().GetHead(); item != nullptr; item = item->next) {
    DrawList(view, static_cast<const CDebugElement*>(item), map);
  }
  DrawPageDrawings(view, page, map);
  CXxxTreeNode* tree = const_cast<CDebugNode*>(page);
  for (CXxxLinkItem* child = tree->GetChildren().GetHead(); child != nullptr; child = child->next) {
    DrawNode(view, static_cast<const CDebugNode*>(static_cast<CXxxTreeNode*>(child)), map);
  }
}

void CDebugShapeRenderer::DrawPageDrawings(const SWorldView& view, const CDebugNode* page, const void* map) {
  constexpr int kMostDrawings = 8;
  static_assert(CShapeDebugPage::kDrawingCount <= kMostDrawings && CAreaDebugPage::kDrawingCount <= kMostDrawings &&
                CSightDebugNode::kDrawingCount <= kMostDrawings);
  static_assert(kMostDrawings <= CDebugShapeCanvas::kElements && kMovePageEntryPoints < CDebugShapeCanvas::kElements);
  SPageDrawing drawings[kMostDrawings];
  EPageCanvas canvas = kShapePage;
  const int count = PageDrawingsOf(page, drawings, &canvas);
  for (int i = 0; i < count; ++i) {
    const CDebugElement* element = drawings[i].element;
    if (element == nullptr || element->enabled == 0) continue;
    DrawShapes(view, m_aPageCanvases[canvas].GetShapes(drawings[i].index), map);
  }
  // The flight the projectile page flew ahead: a box at each frame.
  const auto* flight = dynamic_cast<const CWorldMoveDebugPage*>(page);
  const CDebugElement* path = flight != nullptr ? flight->GetDrawing(CWorldMoveDebugPage::kDrawingPath) : nullptr;
  if (path == nullptr || path->enabled == 0) return;
  for (const Vec3& at : flight->GetPathMarkers()) {
    if (!std::isfinite(at.x) || !std::isfinite(at.y) || !std::isfinite(at.z)) continue;
    const CDebugDrawable d =
        CanvasShape(0, at, CWorldMoveDebugPage::kPathMarkerSize, CWorldMoveDebugPage::kPathMarkerColour);
    if (Overlaps(view, d.x, d.y, d.size)) DrawDrawable(d);
  }
}

void CDebugShapeRenderer::DrawShapes(const SWorldView& view, const std::vector<CDebugDrawable>& shapes,
                                     const void* map) {
  for (const CDebugDrawable& d : shapes) {
    if (d.owner != nullptr && d.owner != map) continue;
    if (!Overlaps(view, d.x, d.y, d.size)) continue;
    DrawDrawable(d);
  }
}

void CDebugShapeRenderer::DrawList(const SWorldView& view, const CDebugElement* element, const void* map) {
  if (element == nullptr || element->kind != CDebugElement::kKindGfx || element->enabled == 0) return;
  // What a page has drawn shows while the page does: a page that is no
  // longer shown does not refill its elements.
  if (!element->IsVisible()) return;
  const CDebugGfxElement* gfx = dynamic_cast<const CDebugGfxElement*>(element);
  if (gfx == nullptr) return;
  DrawShapes(view, gfx->GetDrawables(), map);
}

void CDebugShapeRenderer::DrawDrawable(const CDebugDrawable& d) {
  IDebugShapeTarget* t = m_pTarget;
  const D3DVECTOR p = WorldOf(d.x, d.y, d.height);
  const float s = d.size;
  switch (d.kind) {
    case 0:
    case 1:
    case 2:
      t->Mesh(d.kind, p, s, d.colour);
      break;
    case 3: {
      const float d0 = d.direction[0], d1 = -d.direction[1];
      const Vec2 heading{d0, d1};
      const float a = Vec2Angle(&heading);
      const float length = FastSqrt(d0 * d0 + d1 * d1);
      t->Decal(0, d.x + d.direction[0] * s / 2.0f, d.height, d.y + d.direction[1] * s / 2.0f, s * length, d.colour, a);
      break;
    }
    case 4:
      if (d.flag != 0) {
        t->Decal(1, d.x, d.height, d.y, 4.0f * s, d.colour, 0.0f);
      } else {
        t->Circle(p, 2.0f * s - 0.03f, 0xFF000000u);
        t->Circle(p, 2.0f * s + 0.04f, 0xFF000000u);
        t->Circle(p, 2.0f * s, d.colour);
        t->Circle(p, 2.0f * s + 0.01f, d.colour);
      }
      break;
    case 5:
      t->Model(d.value, p, 4.0f * s, d.colour);
      break;
    case 6:
      t->Text(p, d.text.c_str(), d.colour);
      break;
    case 7:
      t->Line(p, WorldOf(d.x2, d.y2, d.height2), d.colour);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- device drawing

void CDebugShapeRenderer::Mesh(int mesh, const D3DVECTOR& at, float halfExtent, DWORD colour) {
  if (mesh < 0 || mesh > 2 || m_apMeshes[mesh] == nullptr) return;
  const D3DXVECTOR3 position(at.x, at.y, at.z);
  const D3DXVECTOR3 scale(halfExtent, halfExtent, halfExtent);
  const D3DXVECTOR3 rotation(0.0f, 0.0f, 0.0f);
  m_apMeshes[mesh]->DrawAt(&position, &scale, &rotation, colour);
}

void CDebugShapeRenderer::Decal(int texture, float x, float height, float y, float size, DWORD colour,
                                float angle) {
  if (m_pDecals == nullptr) return;
  if (m_pDevice != nullptr) m_pDevice->SetTexture(0, texture == 0 ? m_pArrow : m_pCircle, 0);
  m_pDecals->DrawDecal(x, height, y, size, size, 0, colour, angle, nullptr);
}

void CDebugShapeRenderer::Circle(const D3DVECTOR& centre, float radius, DWORD colour) {
  if (m_pDevice != nullptr) DrawCircle3D(m_pDevice, centre, radius, kDebugCircleSegments, colour, false);
}

void CDebugShapeRenderer::Model(LONG typeNumber, const D3DVECTOR& at, float scale, DWORD colour) {
  if (m_ModelDrawer) {
    m_ModelDrawer(typeNumber, at, scale, colour);
    return;
  }
  const SEntityType* type = GetPlayerEntityType(typeNumber, kDebugGlobalTypes);
  CW3ObjectInstance* first = type != nullptr ? type->vsDefault.GetFirst() : nullptr;
  if (first == nullptr || first->pObject == nullptr) return;
  first->pObject->DrawAt(D3DXVECTOR3(at.x, at.y, at.z), D3DXVECTOR3(scale, scale, scale),
                         D3DXVECTOR3(0.0f, 0.0f, 0.0f), colour, 1.0f, 1.0f);
}

void CDebugShapeRenderer::Text(const D3DVECTOR& at, const char* text, DWORD colour) {
  if (m_pWorld != nullptr) m_pWorld->DrawTextAtWorldPos(at, text, colour, false, false);
}

void CDebugShapeRenderer::Line(const D3DVECTOR& from, const D3DVECTOR& to, DWORD colour) {
  if (m_pDevice != nullptr) DrawLine3D(m_pDevice, from, to, colour, false);
}

// ---------------------------------------------------------------- the debug drawing of other parts

void CDebugShapeRenderer::Line(const SWorldPoint& from, const SWorldPoint& to, DWORD colour) {
  m_pTarget->Line(D3DVECTOR{from.x, from.y, from.z}, D3DVECTOR{to.x, to.y, to.z}, colour);
}

void CDebugShapeRenderer::Box(const SWorldPoint& centre, float halfSize, DWORD colour) {
  m_pTarget->Mesh(0, D3DVECTOR{centre.x, centre.y, centre.z}, halfSize, colour);
}

void CDebugShapeRenderer::Circle(const SWorldPoint& centre, float radius, int segments, DWORD colour) {
  if (m_pTarget != this) {
    m_pTarget->Circle(D3DVECTOR{centre.x, centre.y, centre.z}, radius, colour);
  } else if (m_pDevice != nullptr) {
    DrawCircle3D(m_pDevice, D3DVECTOR{centre.x, centre.y, centre.z}, radius, segments, colour, false);
  }
}

void CDebugShapeRenderer::Cross(const SWorldPoint& c, float h, DWORD colour) {
  m_pTarget->Line(D3DVECTOR{c.x - h, c.y, c.z}, D3DVECTOR{c.x + h, c.y, c.z}, colour);
  m_pTarget->Line(D3DVECTOR{c.x, c.y, c.z - h}, D3DVECTOR{c.x, c.y, c.z + h}, colour);
}

void CDebugShapeRenderer::Text(const SWorldPoint& at, const char* text, DWORD colour, bool shadow) {
  if (m_pTarget != this) {
    m_pTarget->Text(D3DVECTOR{at.x, at.y, at.z}, text, colour);
  } else if (m_pWorld != nullptr) {
    m_pWorld->DrawTextAtWorldPos(D3DVECTOR{at.x, at.y, at.z}, text, colour, shadow, false);
  }
}
