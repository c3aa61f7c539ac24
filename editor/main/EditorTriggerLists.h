// The value lists of the game data and the open scenario that the trigger
// editor converts lines through and offers in its argument menus: player
// colours, maps, cameras, start locations, trigger groups, entity types
// and sounds. Read afresh at every call, so that they always show the
// scenario and the game data as they are; with no scenario open or no game
// data loaded a list is empty (and values converting through it are kept
// as written).
#pragma once

#include <string>
#include <vector>

#include "editor/triggereditor/TriggerArgumentMenus.h"
#include "editor/triggereditor/TriggerLineConverter.h"

class CScenario;

class CEditorTriggerLists : public ITriggerValueLists, public ITriggerMenuSources {
 public:
  // Null: the active document.
  void SetScenario(CScenario* scenario) { m_pScenario = scenario; }

  std::vector<std::string> ColorNames() override;
  std::vector<std::string> MapNames() override;
  const std::vector<STriggerListedType>& EntityTypes() override;
  const std::vector<STriggerListedSound>& Sounds() override;
  bool FindLiveEntityTypeName(DWORD id, std::string* typeName) override;

  std::vector<std::string> PlayerColourNames() override { return ColorNames(); }
  std::vector<std::string> CameraNames() override;
  bool IsStartLocationSet(int slot) override;
  std::string StartGroupNames() override;

 private:
  CScenario* Scenario() const;

  CScenario* m_pScenario = nullptr;
  std::vector<STriggerListedType> m_Types;
  std::vector<STriggerListedSound> m_Sounds;
};

// The program's one instance.
CEditorTriggerLists& EditorTriggerLists();
// Installs the lists for the line converter and the trigger editor data's
// argument menus (when the data exists); Uninstall takes them off again.
void InstallEditorTriggerLists();
void UninstallEditorTriggerLists();
