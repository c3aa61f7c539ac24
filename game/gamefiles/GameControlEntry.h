// The "GameControl" entry of saved games and replays: the session's start
// data (custom-game and tutorial flags, the scenario's name and Uuid, the
// settings, the start-parameters block, the campaign position and the
// frame count). The writer takes the values from the session; the reader
// gives each asked-for value to its output.
#pragma once

#include <vector>

#include "core/containers/XxxString.h"
#include "game/settings/ArchiveBytes.h"
#include "platform/win32/Win32Types.h"

class CGameSettings;
class IPropertyArchive;
struct SGameControlState;

struct SGameControlEntry {
  bool bCustomGame = false;
  bool bTutorial = false;
  CXxxString strScenarioName;
  GUID scenarioUuid = {};
  const CGameSettings* pSettings = nullptr;  // none: an empty block
  std::vector<BYTE> startParams;
  bool bCampaign = false;  // writes the "Campaign" block
  BYTE ucCampaignIndex = 255;
  CXxxString strCampaignPathRel;
  GUID campaignUuid = {};
  BYTE ucStageIndex = 0;
  LONG iTotalNumGSFrames = 0;
};

void XxxWriteGameControlEntry(IPropertyArchive& archive, const SGameControlEntry& entry);

// Reads the entry until the end of its top level. The state (may be null)
// takes the session's values: flag bits 0 and 1 always; the start data,
// and unless bPreviewOnly the campaign (bit 20, the catalogue's campaign of
// the index, null for an index outside it) and the frame count. Refuses
// with CXxxException 0x80048813 when a scenario name or Uuid was asked for
// without block 200, settings without block 300, or (not preview-only)
// without value 400 or block 600. A start-data block longer than
// dwSizeLimit throws CVrnException 0x80048811. Returns true.
bool ReadGameControlEntry(IPropertyArchive& archive, SGameControlState* pState, CXxxString* pScenarioName,
                          GUID* pScenarioUuid, CXxxString* pCampaignPath, GUID* pCampaignUuid,
                          CGameSettings* pSettings, bool bPreviewOnly, int* pStageIndex,
                          DWORD dwSizeLimit = kArchiveBytesDefaultLimit);
