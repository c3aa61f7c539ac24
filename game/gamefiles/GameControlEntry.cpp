/*
 * Saves a session's start values as nested blocks of numbered values and reads them back in
 * whatever order the ids arrive. The reader loops on ReadNextId until it returns 0, at the top
 * level and again inside each block, and passes over ids it does not know and blocks nobody asked
 * for. While looping it notes which required blocks it met and judges them only at the end.
 * Outputs are filled as their ids come up, so when the reader throws, some of them may already
 * hold new values.
 */
#include "game/gamefiles/GameControlEntry.h"

#include "core/containers/TextUtilities.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "files/PropertyArchive.h"
#include "gamedata/tables/GameData.h"
#include "game/gamefiles/GameFileArchive.h"
#include "game/settings/GameSessionLink.h"
#include "game/settings/GameSettings.h"

namespace {

// Ids are unique only within their own block: 100 is "CustomGame" at the top level, "Name" inside
// "Scenario", "Index" inside "Campaign" and "TotalNumGSFrames" inside "GameStats". The numbers are
// stored in the files, so changing one makes the reader miss that value in files already written.
enum : DWORD {
  kControlIdCustomGame = 100,
  kControlIdTutorial = 150,
  kControlIdScenario = 200,
  kControlIdName = 100,
  kControlIdUuid = 200,
  kControlIdSettings = 300,
  kControlIdStartData = 400,
  kControlIdCampaign = 500,
  kControlIdIndex = 100,
  kControlIdPathRel = 140,
  kControlIdCampaignUuid = 160,
  kControlIdStageIndex = 200,
  kControlIdStats = 600,
  kControlIdFrames = 100,
};

void WriteControlGuid(IPropertyArchive& archive, DWORD id, const char* key, const GUID& guid) {
  char text[XXX_GUID_TEXT_SIZE];
  XxxFormatGuid(guid, text, sizeof(text));
  archive.WriteString(id, key, text);
}

// The GUID text (37 characters); a text that is no GUID leaves zero.
void ReadControlGuid(IPropertyArchive& archive, GUID* pGuid) {
  char text[XXX_GUID_TEXT_SIZE + 1];
  archive.ReadText(text, sizeof(text));
  GUID guid{};
  // Resets the value whatever a failed parse left in it. The text is read even for a null pGuid,
  // because the archive has to move past it.
  if (!XxxParseGuid(&guid, text)) guid = GUID{};
  if (pGuid != nullptr) *pGuid = guid;
}

// Callers pass ReadBool() as an argument, so the value is consumed from the archive even when the
// state is null and nothing is stored.
void SetControlFlag(SGameControlState* pState, DWORD bit, bool on) {
  if (pState == nullptr) return;
  pState->dwFlags = on ? (pState->dwFlags | bit) : (pState->dwFlags & ~bit);
}

}  // namespace

void XxxWriteGameControlEntry(IPropertyArchive& archive, const SGameControlEntry& entry) {
  archive.WriteBool(kControlIdCustomGame, "CustomGame", entry.bCustomGame);
  archive.WriteBool(kControlIdTutorial, "Tutorial", entry.bTutorial);
  archive.BeginBlock(kControlIdScenario, "Scenario");
  archive.WriteString(kControlIdName, "Name", entry.strScenarioName);
  WriteControlGuid(archive, kControlIdUuid, "Uuid", entry.scenarioUuid);
  archive.EndBlock();
  // The block is written even without settings, since a reader that asks for settings refuses an
  // entry that lacks it.
  archive.BeginBlock(kControlIdSettings, "GameSettings");
  if (entry.pSettings != nullptr) entry.pSettings->Serialize(archive);
  archive.EndBlock();
  static const BYTE none = 0;
  // An empty vector may give a null data pointer, so a dummy byte stands in with size 0. The value
  // itself must still be written, because a full read requires id 400.
  archive.WriteData(kControlIdStartData, "StartData", entry.startParams.empty() ? &none : entry.startParams.data(),
                    static_cast<DWORD>(entry.startParams.size()));
  // The only optional block: the reader keeps no found flag for it and accepts its absence.
  if (entry.bCampaign) {
    archive.BeginBlock(kControlIdCampaign, "Campaign");
    archive.WriteUInt8(kControlIdIndex, "Index", entry.ucCampaignIndex);
    archive.WriteString(kControlIdPathRel, "PathRel", entry.strCampaignPathRel);
    WriteControlGuid(archive, kControlIdCampaignUuid, "Uuid", entry.campaignUuid);
    archive.WriteUInt8(kControlIdStageIndex, "StageIndex", entry.ucStageIndex);
    archive.EndBlock();
  }
  archive.BeginBlock(kControlIdStats, "GameStats");
  archive.WriteInt32(kControlIdFrames, "TotalNumGSFrames", entry.iTotalNumGSFrames);
  archive.EndBlock();
}

bool ReadGameControlEntry(IPropertyArchive& archive, SGameControlState* pState, CXxxString* pScenarioName,
                          GUID* pScenarioUuid, CXxxString* pCampaignPath, GUID* pCampaignUuid,
                          CGameSettings* pSettings, bool bPreviewOnly, int* pStageIndex, DWORD dwSizeLimit) {
  bool scenario = false, settings = false, startData = false, stats = false;
  const bool wantScenario = pScenarioName != nullptr || pScenarioUuid != nullptr;
  // A full read always needs the block for the state. In a preview it is read only when the
  // campaign's path or Uuid is wanted; asking for pStageIndex alone does not count.
  const bool wantCampaign = pCampaignPath != nullptr || pCampaignUuid != nullptr || !bPreviewOnly;
  for (DWORD id = archive.ReadNextId(); id != 0; id = archive.ReadNextId()) {
    switch (id) {
      case kControlIdCustomGame: SetControlFlag(pState, kGameSessionCustomGame, archive.ReadBool()); break;
      case kControlIdTutorial: SetControlFlag(pState, kGameSessionTutorial, archive.ReadBool()); break;
      case kControlIdScenario:
        scenario = true;
        if (!wantScenario) {
          archive.SkipRest();
          break;
        }
        for (DWORD sub = archive.ReadNextId(); sub != 0; sub = archive.ReadNextId()) {
          if (sub == kControlIdName && pScenarioName != nullptr) {
            archive.ReadString(*pScenarioName);
          } else if (sub == kControlIdUuid) {
            // Needs no null check as the name does, because ReadControlGuid consumes the text
            // either way.
            ReadControlGuid(archive, pScenarioUuid);
          } else {
            archive.Skip();
          }
        }
        break;
      case kControlIdSettings:
        settings = true;
        if (pSettings != nullptr) {
          pSettings->Read(archive);
        } else {
          archive.SkipRest();
        }
        break;
      case kControlIdStartData: {
        startData = true;
        // Takes the bytes when there is no state, so the block is still consumed and the size
        // limit still applies.
        std::vector<BYTE> scratch;
        XxxReadArchiveBytes(archive, pState != nullptr ? pState->startParams : scratch, dwSizeLimit);
        break;
      }
      case kControlIdCampaign: {
        if (!wantCampaign) {
          archive.SkipRest();
          break;
        }
        // Without an "Index" value 255 stays in place, the same default as in SGameControlEntry.
        BYTE index = 255, stage = 0;
        for (DWORD sub = archive.ReadNextId(); sub != 0; sub = archive.ReadNextId()) {
          switch (sub) {
            case kControlIdIndex: index = archive.ReadUInt8(); break;
            case kControlIdPathRel:
              if (pCampaignPath != nullptr) {
                archive.ReadString(*pCampaignPath);
              } else {
                archive.Skip();
              }
              break;
            case kControlIdCampaignUuid: ReadControlGuid(archive, pCampaignUuid); break;
            case kControlIdStageIndex: stage = archive.ReadUInt8(); break;
            default: archive.Skip(); break;
          }
        }
        if (!bPreviewOnly && pState != nullptr) {
          // The campaign bit is set even when the index finds no campaign, so code that tests the
          // bit must still check pCampaign for null.
          pState->dwFlags |= kGameSessionCampaign;
          pState->pCampaign = g_GameData.m_CampaignRoot.GetStage(index);
          pState->iStageIndex = stage;
        }
        // Set in previews too. Without a "Campaign" block the caller's value stays, so CGameFile
        // keeps the -1 that Clear gave it.
        if (pStageIndex != nullptr) *pStageIndex = stage;
        break;
      }
      case kControlIdStats:
        stats = true;
        if (bPreviewOnly) {
          archive.SkipRest();
          break;
        }
        for (DWORD sub = archive.ReadNextId(); sub != 0; sub = archive.ReadNextId()) {
          if (sub == kControlIdFrames) {
            const LONG frames = archive.ReadInt32();
            if (pState != nullptr) pState->iTotalNumGSFrames = frames;
          } else {
            archive.Skip();
          }
        }
        break;
      default: archive.Skip(); break;
    }
  }
  // A preview that asks for the scenario name and the settings, as CGameFile::LoadSteps does,
  // needs only blocks 200 and 300; start data and frame count may then be absent.
  if ((wantScenario && !scenario) || (pSettings != nullptr && !settings) ||
      (!bPreviewOnly && (!startData || !stats)))
    throw CXxxException(kGameFileEntryMissing);
  return true;
}
