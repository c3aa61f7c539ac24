/*
 * Prints a text dump of one entity into a debug monitor line. Select stores only the slot and
 * unique number, and Refresh looks the entity up anew on each call, so no entity pointer is kept
 * between thinks. The console holds this object's address while the command is registered.
 */
#include "engine/world/DebugEntityPanel.h"

#include <string>

#include "files/DebugMonitor.h"
#include "files/IConsole.h"
#include "files/StringBuffer.h"
#include "world/entities/Entity.h"
#include "world/math/WorldIds.h"

DebugEntityPanel::DebugEntityPanel() {
  if (g_pDebugMonitor != nullptr)
    m_iLine = g_pDebugMonitor->CreateLine(kLineRect[0], kLineRect[1], kLineRect[2], kLineRect[3]);
  // The panel itself goes along as user data, which is how the static handler finds it again.
  if (IGameConsole* console = GetGameConsole())
    m_bRegistered = console->RegisterCommand(kToggleCommand, &OnToggleCommand, this, 0, nullptr) == 0;
}

DebugEntityPanel::~DebugEntityPanel() {
  // Removal goes by name alone, so without this flag a panel whose registration failed would
  // remove someone else's command.
  if (m_bRegistered)
    if (IGameConsole* console = GetGameConsole()) console->RemoveCommand(kToggleCommand);
  if (g_pDebugMonitor != nullptr && m_iLine != 0) g_pDebugMonitor->DeleteLine(m_iLine);
}

DWORD DebugEntityPanel::OnToggleCommand(int, const char**, void* userData) {
  if (userData != nullptr) static_cast<DebugEntityPanel*>(userData)->Toggle();
  return 0;
}

void DebugEntityPanel::Select(const EntityId& id) {
  m_wSlot = id.wId;
  m_dwHandle = id.uqId;
}

void DebugEntityPanel::Toggle() {
  m_bEnabled = m_bEnabled != 0 ? 0 : 1;
  if (g_pDebugMonitor != nullptr) g_pDebugMonitor->PrintLine(m_iLine, "%s", " ");
}

void DebugEntityPanel::Think() {
  if (m_bEnabled != 0) Refresh();
}

void DebugEntityPanel::Refresh() {
  if (g_pDebugMonitor == nullptr) return;
  EntityId id;
  id.wId = m_wSlot;
  id.uqId = m_dwHandle;
  // Unique number 0 stands for no selection and skips the lookup.
  const SEntity* entity = id.uqId != 0 ? id.GetRecord() : nullptr;
  if (entity == nullptr) {
    g_pDebugMonitor->PrintLine(m_iLine, "%s", kNoEntityText);
    return;
  }
  std::string dump;
  entity->Dump(dump);
  CStringBuffer text("Entity: ");
  text.Append(dump.c_str());
  g_pDebugMonitor->PrintLine(m_iLine, "%s", text.GetText());
}
