// Map signals: a marker on a map for a while, drawn by the world renderer
// from the map's signal list, and on request an empty message at the place
// so that the place list of the client messages reaches it.
#include "game/interface/ClientMessagesWindow.h"
#include "game/interface/GameUi.h"
#include "world/map/Map.h"
#include "world/math/WorldIds.h"

namespace {

// How long the message of a map signal keeps its place among the alerts.
constexpr DWORD kMapSignalMessageMs = 15000;

}  // namespace

void GameUI::SetSignalObject(int index, CW3Object* object) {
  if (index >= 0 && index < kGameUiSignalCount) m_apSignalObjects[index] = object;
}

CW3Object* GameUI::GetSignalObject(int index) const {
  return index >= 0 && index < kGameUiSignalCount ? m_apSignalObjects[index] : nullptr;
}

CClientMessagesWindow* GameUI::GetClientMessages() const {
  return dynamic_cast<CClientMessagesWindow*>(m_Hud.pClientMessages);
}

void GameUI::ShowMapSignal(int kind, const MapPos& pos, bool message) {
  if (!pos.IsValid()) return;
  MapPos place = pos;
  place.sp.level = 0;
  const int index = ((kind % kGameUiSignalCount) + kGameUiSignalCount) % kGameUiSignalCount;
  if (CMap* map = place.GetMap()) {
    map->m_Signals.Add(m_apSignalObjects[index], place.sp.x / 2, place.sp.y / 2, GameUiLoopCalls().GameTime());
  }
  if (!message) return;
  if (CClientMessagesWindow* messages = GetClientMessages()) {
    messages->AddMessage("", place, 0, nullptr, kMapSignalMessageMs);
  }
}
