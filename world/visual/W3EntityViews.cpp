// The views of a visual entity: which view record is drawn, how each
// viewing player's view learns what it sees, and when no view needs the
// entity any more.
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/grid/MapGrid.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityVisibility.h"
#include "world/visual/W3Entity.h"
#include "world/visual/W3EntityDummy.h"
#include "world/visual/W3EntityControl.h"

// Each entity holds a single view or one view per viewing player plus a shared one at the end, and
// the methods work on the record that SelectView made current. An update first refreshes what the
// player sees and how fogged it is, then lets Update fill in the rest; a remembered entity out of
// sight skips that second step and so keeps its old image. The fog functions at the end turn the
// viewer's visibility cells into test bits and fog values for that refresh. Deletion looks at the
// other players' records too before it lets an entity go.
SW3FogHooks g_W3FogHooks;

namespace {

// The owners whose entities game mode 1 shows without a visible view.
bool W3vIsSpecialOwner(BYTE owner) { return owner == 12 || owner == 13; }

}  // namespace

SW3EntityView* CW3Entity::GetView(BYTE index) {
  if (m_Views.empty()) return nullptr;
  // Shared, single and out-of-range requests all end at the last record: with 9 views, index 8 and
  // index 20 both give m_Views[8]. Null therefore means that the entity has no views.
  if (index == kW3SharedView || m_Views.size() == 1 || index >= m_Views.size()) return &m_Views.back();
  return &m_Views[index];
}

void CW3Entity::SelectView(BYTE index, BYTE player) {
  // This pointer goes into m_Views, so code that resizes the vector must set it again, as
  // MarkRemembered does.
  m_pView = GetView(index);
  m_ViewPlayer = player;
  m_ViewIndex = index;
  SelectAttachmentViews();
}

BYTE CW3Entity::IsSeenInView(BYTE index) {
  if (m_Views.size() <= 1) return 1;
  const SW3EntityView* view = GetView(index);
  return view != nullptr ? view->bSeen : 0;
}

bool CW3Entity::StampView(BYTE index) {
  SW3EntityView* view = GetView(index);
  const LONG frame = W3ServerFrame();
  // True once per server frame and record; indices that GetView maps to the same record share one
  // stamp.
  if (view == nullptr || view->FrameStamp == frame) return false;
  view->FrameStamp = frame;
  return true;
}

void CW3Entity::InitialUpdate() {
  const std::vector<BYTE>& players = g_W3EntityControl.m_ViewPlayers;
  const std::size_t count = m_Views.size();
  // The shared view at the end is left out, so 9 views give 8 rounds, while a single view still
  // gets its one round.
  const std::size_t last = count >= 2 ? count - 1 : count;
  for (std::size_t i = 0; i < last; ++i) {
    const BYTE player = i < players.size() ? players[i] : g_ucLocalVisionSlot;
    SelectView(static_cast<BYTE>(i), player);
    RefreshVisibility(player, 1, kW3UpdVisibility | kW3UpdFog);
    SW3EntityView& view = *m_pView;
    SEntity* entity = GetServerEntity();
    const bool special = g_iGameModeValue == 1 && entity != nullptr && W3vIsSpecialOwner(entity->Owner);
    if ((view.Vis & kW3VisNow) == 0 && !special) continue;
    // An entity that is not remembered goes as soon as it is removed. A remembered one goes only
    // below, after an Update in a view that sees it.
    if (!IsRemembered() && (m_Flags & kW3Removed) != 0) view.bGone = 1;
    if (view.bGone != 0) {
      view.bVisible = 0;
    } else {
      Update(~(kW3UpdVisibility | kW3UpdFog));
      if (IsRemembered() && (m_Flags & kW3Removed) != 0) view.bGone = 1;
      m_Colour = view.Colour;
    }
  }
}

void CW3Entity::UpdateView(DWORD u, int fog) {
  if (m_pView == nullptr) return;
  SW3EntityView& view = *m_pView;
  if ((m_Flags & kW3Removed) != 0 && !IsRemembered()) view.bGone = 1;
  if (view.bGone != 0) {
    view.bVisible = 0;
    return;
  }
  if ((u & (kW3UpdVisibility | kW3UpdFog)) != 0) RefreshVisibility(m_ViewPlayer, fog, u);
  // With fog on, a remembered entity out of sight is not updated, so the player keeps the image
  // last seen and does not learn of a removal. Vis must be refreshed before this test.
  if (!(IsRemembered() && fog == 1 && (view.Vis & kW3VisNow) == 0)) {
    Update(u);
    if (IsRemembered() && (m_Flags & kW3Removed) != 0) view.bGone = 1;
  }
  if ((u & kW3UpdCopyColour) != 0) m_Colour = view.Colour;
}

void CW3Entity::RefreshVisibility(int p, int fog, DWORD u) {
  if (m_pView == nullptr) return;
  SW3EntityView& v = *m_pView;
  SEntity* e = GetServerEntity();
  const DWORD now = W3GameTime();
  if ((u & kW3UpdVisibility) != 0 && e != nullptr) {
    // The cell list is rebuilt only after a move, or while it is empty, as it stays for an entity
    // on map id 0.
    if (v.Cells.empty() || !v.Pos.Equals(e->mpPos) || v.Pos.sp.level != e->mpPos.sp.level) {
      v.Pos = e->mpPos;
      v.Cells.clear();
      if (e->mpPos.eidMap.wId != 0) v.Cells.push_back(SW3ViewCell{e->mpPos, nullptr});
    }
    v.Layer = e->ucLayer;
  }
  if (fog == 0) {
    v.fFog = 0.0f;
    v.fFogLight = 0.0f;
    v.Vis = kW3VisKnown | kW3VisNow;
  } else if (e != nullptr) {
    v.Owner = e->Owner;
    if ((u & kW3UpdVisibility) != 0) {
      bool visible = false;
      bool unexplored = false;
      bool inFog = false;
      GetEntityVisibility(e, p, &visible, &unexplored, &inFog);
      if (visible && (v.Vis & kW3VisNow) == 0) {
        // The newly-seen bit lasts until the next visibility refresh, so callers must read it
        // before they ask for another.
        if (v.SeenTime == 0) v.Vis = kW3VisNewlySeen;
        v.SeenTime = now;
      } else {
        v.Vis = 0;
      }
      if (visible) {
        v.Vis |= kW3VisNow | kW3VisKnown | kW3VisLive;
      } else if (PlayerGivesVision(e->Owner, p) || IsEntityDetectedByPlayer(e, p)) {
        v.Vis |= kW3VisKnown;
      }
      if (inFog) v.Vis |= kW3VisFogged;
      if (unexplored) v.Vis |= kW3VisUnexplored;
    }
    if ((u & kW3UpdFog) != 0) {
      if (v.Cells.empty()) {
        v.fFog = v.fFogLight = 1.0f;
      } else if ((v.Vis & (kW3VisUnexplored | kW3VisFogged)) != 0 || now - v.SeenTime <= kW3FogHoldMs) {
        W3ReadFogValues(p, v.Owner, v, &v.fFog, &v.fFogLight);
      } else {
        v.fFog = v.fFogLight = 0.0f;
      }
    }
  } else if ((u & kW3UpdVisibility) != 0) {
    // Without a server entity the test uses the owner and cells stored by an earlier refresh, so
    // the image is judged at its last known place.
    const int tests = W3FogCellTest(p, v.Owner, v);
    v.Vis = (tests & 1) != 0 ? kW3VisUnexplored : 0;
    if ((tests & 2) != 0) v.Vis |= kW3VisFogged;
    if ((tests & 3) == 0) v.Vis |= kW3VisNow;
    if (PlayerGivesVision(v.Owner, p) || (tests & 4) != 0) v.Vis |= kW3VisKnown;
  }
  m_Flags |= kW3ViewStateComputed;
  if ((u & kW3UpdFog) != 0) {
    const float light = g_iGameModeValue == 1 ? 0.1f : 0.6f;
    // Full fog on an explored cell gives 1 - 0.4 = 0.6. On an unexplored one the light term brings
    // it to 0, or to 0.5 in game mode 1.
    v.fShade = 1.0f - 0.4f * v.fFog - light * v.fFogLight;
  }
}

bool CW3Entity::MayBeDeleted() const {
  // Counts the player views without the shared one; a single view counts as none, so the loops
  // below then find nobody to wait for.
  const std::size_t n = m_Views.size() >= 2 ? m_Views.size() - 1 : 0;
  if (IsDying() && W3GameTime() - m_DeathTime >= m_CorpseTime) {
    bool all = true;
    // A corpse past its time stays while a player who saw the entity has not yet seen it dead.
    for (std::size_t i = 0; i < n && all; ++i) all = m_Views[i].bSeen == 0 || m_Views[i].bSeenDead != 0;
    if (all) return true;
  }
  if (m_pView != nullptr && m_pView->bGone != 0) {
    for (std::size_t i = 0; i < n; ++i) {
      // The selected view being gone is not enough: another player who has seen the entity and
      // whose view is not gone keeps it alive.
      if (m_Views[i].bSeen != 0 && m_Views[i].bGone == 0) return false;
    }
    return true;
  }
  return false;
}

void CW3Entity::MarkRemembered(int viewCount) {
  if (m_Views.empty() || viewCount < 1) return;
  m_Flags |= kW3Remembered;
  // Copied by value, because the assign below replaces the vector that holds the original.
  // viewCount includes the shared view, which is then reset to a fresh record.
  const SW3EntityView model = *GetView(m_ViewIndex);
  m_Views.assign(static_cast<std::size_t>(viewCount), model);
  SW3EntityView fresh;
  fresh.DecayPhase = 255;
  fresh.FrameStamp = -1;
  m_Views.back() = fresh;
  m_pView = GetView(m_ViewIndex);
  for (_VElement* a = m_Attachments.head; a != nullptr; a = a->next) static_cast<CW3EntityDummy*>(a)->SetViewCount(viewCount);
  SelectAttachmentViews();
}

void CW3Entity::MergeView(BYTE a, BYTE b) {
  SW3EntityView* older = GetView(a);
  SW3EntityView* newer = GetView(b);
  if (older == nullptr || newer == nullptr || older == newer) return;
  // The signed difference keeps the order right when the clock wraps: 0xFFFFFFF0 against 0x10
  // gives -32, so the first is older. Equal times copy nothing.
  if (static_cast<LONG>(older->LastUpdate - newer->LastUpdate) >= 0) return;
  *older = *newer;
  // The real positions are passed on, since GetView may have sent an index to the last record.
  const int ia = static_cast<int>(older - m_Views.data());
  const int ib = static_cast<int>(newer - m_Views.data());
  for (_VElement* e = m_Attachments.head; e != nullptr; e = e->next) static_cast<CW3EntityDummy*>(e)->CopyState(ia, ib);
}

// ---------------------------------------------------------------- fog tests

namespace {

// What the viewer's visibility layer tells of one cell: lit now, explored,
// detected, and the frames of its running fade.
struct SW3vCellState {
  bool lit = false;
  bool explored = false;
  bool detected = false;
  BYTE fade = 0;
};

SW3vCellState W3vReadCell(int viewer, const SW3ViewCell& cell) {
  SW3vCellState state;
  CMapGrid* grid = cell.pos.GetMapGrid();
  CPlayerVisibilityLayer* layer = grid != nullptr ? grid->GetPlayerView(viewer) : nullptr;
  // The sign test comes before the unsigned casts, which would turn -1 into a huge cell number. A
  // cell that cannot be read stays unlit and unexplored, which later means full fog.
  if (layer == nullptr || cell.pos.sp.x < 0 || cell.pos.sp.y < 0) return state;
  // The views keep one record per map cell, two grid cells wide.
  const DWORD x = static_cast<DWORD>(cell.pos.sp.x) / 2;
  const DWORD y = static_cast<DWORD>(cell.pos.sp.y) / 2;
  SVisibilityCell* record = layer->GetCell(x, y);
  if (record == nullptr) return state;
  state.lit = record->ucLitCount > 0;
  state.explored = layer->IsExplored(x, y);
  state.detected = record->GetDetectorCount() != 0;
  state.fade = CPlayerVisibilityLayer::GetFadeFrames(record);
  return state;
}

}  // namespace

// Bit 1 means no cell is lit, bit 2 no cell is explored, and bit 4 that a cell is detected or the
// owner shares vision with the viewer. One lit, explored cell among several is enough to clear
// bits 1 and 2.
int W3FogCellTest(int viewer, BYTE owner, const SW3EntityView& view) {
  if (PlayerGivesVision(owner, viewer)) return 4;
  if (view.Cells.empty()) return 3;
  if (g_W3FogHooks.pfnCellTest != nullptr) return g_W3FogHooks.pfnCellTest(viewer, view);
  bool anyLit = false;
  bool anyExplored = false;
  bool anyDetected = false;
  for (const SW3ViewCell& cell : view.Cells) {
    const SW3vCellState state = W3vReadCell(viewer, cell);
    anyLit = anyLit || state.lit;
    anyExplored = anyExplored || state.explored;
    anyDetected = anyDetected || state.detected;
  }
  return (anyLit ? 0 : 1) | (anyExplored ? 0 : 2) | (anyDetected ? 4 : 0);
}

void W3ReadFogValues(int viewer, BYTE owner, const SW3EntityView& view, float* fog, float* light) {
  *fog = 0.0f;
  *light = 0.0f;
  if (PlayerGivesVision(owner, viewer)) return;
  if (g_W3FogHooks.pfnFogValues != nullptr) {
    g_W3FogHooks.pfnFogValues(viewer, view, fog, light);
    return;
  }
  *fog = 1.0f;
  *light = 1.0f;
  for (const SW3ViewCell& cell : view.Cells) {
    const SW3vCellState state = W3vReadCell(viewer, cell);
    const float faded = kW3FogStep * static_cast<float>(state.fade);
    float cellFog = 0.0f;
    if (state.lit) {
      // As the frame count rises, fog falls in a lit cell and grows in an unlit one; count 0 means
      // no fade is running, so the end value holds.
      cellFog = state.fade != 0 ? 1.0f - faded : 0.0f;
    } else {
      cellFog = state.fade != 0 ? faded : 1.0f;
    }
    const float cellLight = state.lit || state.explored ? 0.0f : 1.0f;
    // The least fogged cell decides, and the light value is picked separately, so the two may come
    // from different cells. Without cells both stay at 1.
    if (cellFog < *fog) *fog = cellFog;
    if (cellLight < *light) *light = cellLight;
  }
}
