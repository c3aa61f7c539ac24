/*
 * Walks the recorded debug shapes, drops those of other maps or outside the view, and passes the
 * rest to a target as mesh, decal, circle, model, text or line calls. Draw visits the sources,
 * DrawList filters elements, DrawShapes filters single shapes, and DrawDrawable converts map
 * coordinates and picks the call. The target is the renderer itself unless SetTarget names
 * another, and its private overrides do the device drawing. Init has to precede LoadTextures, and
 * meshes and decals appear only after SetShapes has supplied them. The overloads taking
 * SWorldPoint serve other callers and use the same target.
 */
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

// Map y runs against world z and height becomes world y: map point (3, 5) at height 2 gives (3, 2,
// -5).
D3DVECTOR WorldOf(float x, float y, float height) { return D3DVECTOR{x, height, -y}; }

// The context must be exactly an IDebugShapeTarget pointer. The renderer inherits that interface
// as its second base, so its own address passed as void* would be cast back wrongly.
void NoteText(const Vec3& position, const char* text, DWORD colour, void* context) {
  static_cast<IDebugShapeTarget*>(context)->Text(D3DVECTOR{position.x, position.y, position.z}, text, colour);
}

}  // namespace

SDebugShapeSources g_DebugShapeSources;

// ---------------------------------------------------------------- the drawer

CDebugShapeRenderer::~CDebugShapeRenderer() {
  // Only the two textures are released here. The meshes, decal drawer, world and device are
  // borrowed pointers and have to outlive their use by this object.
  if (m_pArrow != nullptr) m_pArrow->Release();
  if (m_pCircle != nullptr) m_pCircle->Release();
}

DWORD CDebugShapeRenderer::Init(CWorldRenderer* world, CW3Device* device) {
  m_pWorld = world;
  m_pDevice = device;
  return 0;
}

void CDebugShapeRenderer::SetShapes(CW3DebugShape* const shapes[3], CGroundDecalRenderer* decals,
                                    CW3SpriteBatch* sprites) {
  // By their kinds: the cube (3), then 2 and 1.
  static constexpr INT kKinds[3] = {3, 2, 1};
  // Sorts the shapes by kind, whatever order they arrive in: kinds 1, 2, 3 end up as slots 2, 1,
  // 0. A kind that is absent leaves its slot null, which Mesh skips, and of two shapes with the
  // same kind the later one wins.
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
  // Each texture is loaded only while its pointer is null, so a call after a failure retries just
  // what is still needed, and repeated calls do not load twice.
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
  // Here s counts as a half extent, and touching edges overlap: with x0 = 10 and s = 1, a shape at
  // x = 9 is kept and one at 8.5 is dropped.
  if (view.x0 > x + s || view.x1 < x - s) return false;
  if (view.y0 > y + s || view.y1 < y - s) return false;
  return true;
}

void CDebugShapeRenderer::Draw(const SWorldView& view, const void* map) {
  for (int player = 0; player < kPlayerDebugListCount; ++player) {
    for (const auto& element : GetPlayerDebugList(player)->GetElements()) DrawList(view, element.get(), map);
  }
  // The sink is set just for this one call and cleared afterwards, so the money notes keep no
  // pointer to a target that may later be replaced or destroyed.
  g_MoneyTycoon.SetTextSink(&NoteText, m_pTarget);
  g_MoneyTycoon.Draw(map);
  g_MoneyTycoon.SetTextSink(nullptr, nullptr);
  DrawList(view, g_DebugShapeSources.pServer, map);
  DrawList(view, g_pTestGfx, map);
  DrawList(view, &g_W3EntityControl.GetDebugShapes(), map);
  if (g_pDebugControl == nullptr) return;
  // The shown page refills its elements before they are drawn.
  if (CDebugNode* page = g_pDebugControl->GetCurrentPage()) page->Update();
  // The walk starts at the root and covers the whole tree, not just the current page; the
  // visibility test in DrawList decides which elements show.
  DrawNode(view, g_pDebugControl->GetRoot(), map);
}

// Draws a node's own elements first, then descends into its children. The untyped pointer must be
// a CDebugNode.
void CDebugShapeRenderer::DrawNode(const SWorldView& view, const void* node, const void* map) {
  const CDebugNode* page = static_cast<const CDebugNode*>(node);
  if (page == nullptr) return;
  for (CXxxLinkItem* item = page->GetElements().GetHead(); item != nullptr; item = item->next) {
    DrawList(view, static_cast<const CDebugElement*>(item), map);
  }
  CXxxTreeNode* tree = const_cast<CDebugNode*>(page);
  for (CXxxLinkItem* child = tree->GetChildren().GetHead(); child != nullptr; child = child->next) {
    // The link item is cast to the tree node first and to the debug node second, following the
    // inheritance step by step.
    DrawNode(view, static_cast<const CDebugNode*>(static_cast<CXxxTreeNode*>(child)), map);
  }
}

void CDebugShapeRenderer::DrawShapes(const SWorldView& view, const std::vector<CDebugDrawable>& shapes,
                                     const void* map) {
  for (const CDebugDrawable& d : shapes) {
    // A shape without an owner shows on every map; otherwise the owner is compared with the map by
    // address.
    if (d.owner != nullptr && d.owner != map) continue;
    if (!Overlaps(view, d.x, d.y, d.size)) continue;
    DrawDrawable(d);
  }
}

void CDebugShapeRenderer::DrawList(const SWorldView& view, const CDebugElement* element, const void* map) {
  // Null is accepted, so Draw can pass its optional sources without testing them.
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
      // Kinds 0 to 2 double as the index of the mesh.
      t->Mesh(d.kind, p, s, d.colour);
      break;
    case 3: {
      // The angle is taken with y negated, to match world z, while the decal's position stays in
      // map coordinates. The shift is half the decal's size: direction (3, 4) with s = 2 moves it
      // by (3, 4), a distance of 5, and makes it about 10 large.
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
        // Two black rings enclose two coloured ones, which gives a thin outlined band. With s =
        // 0.5 the black radii are 0.97 and 1.04, the coloured ones 1.0 and 1.01. The decal above
        // spans 4 s, the same diameter.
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
  // The texture has to be set on the device before the decal is drawn, because DrawDecal is not
  // given one.
  if (m_pDevice != nullptr) m_pDevice->SetTexture(0, texture == 0 ? m_pArrow : m_pCircle, 0);
  m_pDecals->DrawDecal(x, height, y, size, size, 0, colour, angle, nullptr);
}

void CDebugShapeRenderer::Circle(const D3DVECTOR& centre, float radius, DWORD colour) {
  if (m_pDevice != nullptr) DrawCircle3D(m_pDevice, centre, radius, kDebugCircleSegments, colour, false);
}

void CDebugShapeRenderer::Model(LONG typeNumber, const D3DVECTOR& at, float scale, DWORD colour) {
  // A drawer that has been set replaces the lookup below entirely.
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
  // These points are already in world space and must not pass through WorldOf, which would swap
  // and negate their axes.
  m_pTarget->Line(D3DVECTOR{from.x, from.y, from.z}, D3DVECTOR{to.x, to.y, to.z}, colour);
}

void CDebugShapeRenderer::Box(const SWorldPoint& centre, float halfSize, DWORD colour) {
  m_pTarget->Mesh(0, D3DVECTOR{centre.x, centre.y, centre.z}, halfSize, colour);
}

void CDebugShapeRenderer::Circle(const SWorldPoint& centre, float radius, int segments, DWORD colour) {
  // The target interface carries no segment count, so only the renderer's own drawing can honour
  // it; going through its own Circle override would force 32 segments.
  if (m_pTarget != this) {
    m_pTarget->Circle(D3DVECTOR{centre.x, centre.y, centre.z}, radius, colour);
  } else if (m_pDevice != nullptr) {
    DrawCircle3D(m_pDevice, D3DVECTOR{centre.x, centre.y, centre.z}, radius, segments, colour, false);
  }
}

void CDebugShapeRenderer::Cross(const SWorldPoint& c, float h, DWORD colour) {
  // Both lines lie in the horizontal plane at the centre's height, each 2 h long.
  m_pTarget->Line(D3DVECTOR{c.x - h, c.y, c.z}, D3DVECTOR{c.x + h, c.y, c.z}, colour);
  m_pTarget->Line(D3DVECTOR{c.x, c.y, c.z - h}, D3DVECTOR{c.x, c.y, c.z + h}, colour);
}

void CDebugShapeRenderer::Text(const SWorldPoint& at, const char* text, DWORD colour, bool shadow) {
  // The shadow flag is lost on another target, as its Text has no such parameter.
  if (m_pTarget != this) {
    m_pTarget->Text(D3DVECTOR{at.x, at.y, at.z}, text, colour);
  } else if (m_pWorld != nullptr) {
    m_pWorld->DrawTextAtWorldPos(D3DVECTOR{at.x, at.y, at.z}, text, colour, shadow, false);
  }
}
