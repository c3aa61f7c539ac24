/*
 * Answers the debug component's queries from the interface's live state: the commander's current
 * entry, the mouse position, the map's cell summaries and the chess component. The queries that
 * can fail return false and leave the caller's output untouched. One static view without state of
 * its own serves each installation.
 */
#include "game/interface/GameUiDebugView.h"

#include "chess/ChessComponent.h"
#include "game/interface/UiCommander.h"
#include "game/interface/UiHooks.h"
#include "world/map/Map.h"

bool CGameUiDebugView::GetCurrentSelection(EntityId* out) {
  const EntityId current = g_UiCommander.GetCurrent();
  if (!current.IsValid() || current.Resolve() == nullptr) return false;
  *out = current;
  return true;
}

bool CGameUiDebugView::GetMouseMapPos(MapPos* out) {
  const MapPos pos = ui::globals::GetMouseMapPos();
  if (!pos.IsValid()) return false;
  *out = pos;
  return true;
}

int CGameUiDebugView::GetLandId(const MapPos&) { return 0; }

bool CGameUiDebugView::GetMapCellValues(const MapPos& pos, SCellValues* out) {
  const CMap* map = pos.GetMap();
  // The sign is tested before the halving: -1 / 2 gives 0 in C++, so a position just off the map
  // would pass as cell 0.
  if (map == nullptr || map->m_pCellSummaries == nullptr || pos.sp.x < 0 || pos.sp.y < 0) return false;
  // A map position's cell is a grid cell, two to a map cell.
  const LONG x = pos.sp.x / 2;
  const LONG y = pos.sp.y / 2;
  if (x >= map->m_iWidth || y >= map->m_iHeight) return false;
  const SMapCellSummary* summary = map->GetCellSummary(x, y);
  out->lean = summary->ucSlope;
  out->terrainType = 0;
  out->averageHeight = summary->fAvgHeight;
  return true;
}

bool CGameUiDebugView::IsChessMode() { return g_AXChess.IsActive(); }

void CGameUiDebugView::ShowChessMove(const MapPos&) { g_AXChess.ShowMoves(); }

void InstallGameUiDebugView(bool on) {
  static CGameUiDebugView view;
  GameServerDebug::SetView(on ? &view : nullptr);
}
