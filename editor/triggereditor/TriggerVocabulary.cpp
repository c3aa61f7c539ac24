/*
 * Translates trigger command words and signature token words to numbers and back, using constant
 * tables in which a word's position determines its number. The command words lie in two tables
 * because id 63 is left out between them; the token types fill one table starting at 1. Name
 * lookups skip low leading characters and scan the tables in order without regard to case, while
 * number lookups index directly after a range check. No state changes at run time, and 0 or null
 * stands for not found.
 */
#include "editor/triggereditor/TriggerVocabulary.h"

#include <strings.h>

#include <array>
#include <cstring>

namespace {

// Ids 2 to 62 in this order; 63 is not given; then ids 64 to 229.
constexpr const char* kFirstElementWords[] = {
    "NUMBER", "RndNumber", "Check", "Delayms", "StartTriggerGroup", "StartTrigger", "RunTrigger", "DestroyTrigger",
    "Restart", "Delay", "GameTime", "GameTimeExact", "RealTimeExact", "CountdownTimer", "ScenarioVariable",
    "CampaignVariable", "ConsoleValue", "InGameAnimIsFinished", "Chatmessage", "WriteSimpleText",
    "WriteLanguageText", "WriteLanguageTextDelayed", "WriteLanguageMessageDelayed", "WriteLanguageCounter",
    "ShowUnitPortrait", "AmimateUnitPortrait", "MoveCameraToPosition", "MoveCamera", "ZoomCamera", "SetCamera",
    "SetCameraFov", "SetCameraIdle", "CameraLock", "ResetCamera", "CameraFollowsUnit", "CameraFollowsEntity",
    "DisableFollowCamera", "MessageBox", "HighlightIconPositon", "ShowIngamePicture", "HideIngamePicture",
    "WriteText", "ExecuteConsoleCommand", "PlayInGameAnim", "IngameAnimSkip", "PlayEffect",
    "SetScenarioTriggersCallingRate", "SaveCampaignData", "LoadCampaignData", "HighResolutionPathFinder",
    "SetMaxNumSelectedUnit", "StartCTFRule", "EndGame", "DetectedDifficulty", "ScenarioResult", "EndScenario",
    "SetNextScenarioMap", "FreezeGame", "MeleeEndGame", "MeleeResources", "AntiHideTheFarm",
};
// An id here is the position plus 64, so "EntitiesActionOnMap" is 64 and "PerformTransmission", at
// position 165, is 229. A word inserted or moved changes the id of the words behind it.
constexpr const char* kSecondElementWords[] = {
    "EntitiesActionOnMap", "NumSelectedEntity", "SelectUnit", "SendMinimapSignal", "SendMinimapSignalUnit",
    "Resource", "HarvestedResource", "KilledEntityAmount", "DeleteEntity", "SetEntityLevel",
    "SetEntityInvulnerability", "SetEntityAttribute", "LostEntityAmount", "LiveEntityAmount", "KilledEntityCategory",
    "LostEntityCategory", "LiveEntityCategory", "GetNumPlayers", "CollectiveExperience", "PlayerSlotUse",
    "PlayerSlotStatus", "GetPlayerRelation", "PlayerNation", "SupplyMax", "IsEntityAttacked", "GiveVision", "Assign",
    "Remove", "SetPlayerResource", "SetPlayerRelation", "SetTeamRelation", "SetPlayerColor", "SetAgressionRange",
    "NumEntityTypeInArea", "NumEntityCategoryInArea", "NumEntityNotCompleted", "NumEntityTypeVisibleToPlayer",
    "NumEntityFoggedToPlayer", "NumEntityShroudedToPlayer", "NumEntityPerformesAction", "NumProducedEntityCategory",
    "NumProducedEntityType", "NumOnProducedEntityType", "NumSelectedGroupEntity", "NumSelectedSuperGroupEntity",
    "NumItemOnEntitiesInArea", "NumEntityGarrisoned", "GetEntityAttribute", "EntityTypeAttribute",
    "CreateEntityAmount", "ControlEntityAmount", "CreateEntity", "ControlEntity", "ControlEntityCategory",
    "AttackEntity", "AttackGround", "SetAggression", "KillEntity", "ChangeOwner", "Set2WayTeleport",
    "Set1WayTeleport", "PlayAnimOnEntity", "PlayEffectOnEntities", "EntityAvailable", "AutoCast", "Weapon",
    "Research", "AddItemToEntity", "RemoveItemFromEntity", "ProduceEntityType", "BuildEntityType",
    "BuildLinkedEntity", "SaveEntityGroup", "LoadEntityGroup", "CopyEntityGroup", "HighlightObject",
    "ActivateWeaponEntityType", "EntityMorph", "SetEntityColor", "AddTrapEntity", "CreateBoulderTrap",
    "CreatePoisonTrap", "ForceUnitPlayAnimation", "SetUnitColor", "EnableGarrison", "ActivateWeapon",
    "IsItemOnEntity", "IsUnitInLocation", "NumEntityNear", "UnitAttribute", "UnitIsDead", "UnitIsBuiltUp",
    "UnitIsGarrisoned", "ControlUnit", "ChangeUnitOwner", "AttackUnit", "BuildEntity", "ProduceEntity", "LinkEntity",
    "LinkEntity2", "AddItemToUnit", "RemoveItemFromUnit", "ActivateUnit", "UnitMorph", "Gate", "CreateUnit",
    "VisionToEntity", "SaveUnit", "LoadUnit", "EntityLight", "AddAIArmyComposition", "AddAIDefendLocation",
    "AddAIAttackLocation", "AddAIPatrolLocation", "AddAIPatrolLocation2", "AddAIPatrolLocation3",
    "AssignCampaignAI1", "AssignCampaignAI2", "SetAiMilitaryUnitRatio", "SetAiMinResearchTime",
    "SetAiAttackParameters", "SetAIArmyComposition", "MaintainBase", "MaintainDefendArmy", "MaintainPatrolArmy",
    "MaintainAttackArmy", "MaintainProtectArmy", "AIBuildEntity", "MaintainHeadRoomBase", "DestructAITrigger",
    "AISetProtectGroup", "AISetProtectorGroup", "StartLightSet", "PlaySound", "PlaySound3D", "PlaySoundFromLocation",
    "PlaySoundFromUnit", "PlaySoundFromOffset", "StopSound", "SetSoundVolume", "AttachSound", "MoveSound",
    "ResumeSound", "ResetSound", "SetChannelVolume", "ResetChannelVolume", "IngameChannelVolume", "QuestStatus",
    "ObjectiveStatus", "CreateQuest", "ModifyQuest", "AddObjective", "ModifyObjective", "ShowQuest",
    "QuestWindowIcons", "ModifyMapBoundaries", "SetMapBoundaries", "ExtendMapBoundariesToMax", "SightRangeModifier",
    "SetPhysicsMapBoundaries", "TransmissionIsInProgress", "TransmissionVision", "TransmissionSignalFrom",
    "TransmissionHighlight", "TransmissionDelay", "PerformTransmission",
};
// Counted from the arrays themselves, so the lookup loops and range checks below follow the
// tables.
constexpr int kFirstElementCount = static_cast<int>(sizeof(kFirstElementWords) / sizeof(kFirstElementWords[0]));
constexpr int kSecondElementCount = static_cast<int>(sizeof(kSecondElementWords) / sizeof(kSecondElementWords[0]));
// Adding or dropping a word stops the build here. Swapping two words does not, and would exchange
// their ids unnoticed.
static_assert(kFirstElementCount == 61 && kSecondElementCount == 166);
// 61 + 166 = 227, which is the 228 numbers from 2 to 229 less the unused 63.
static_assert(kFirstElementCount + kSecondElementCount == kTriggerElementWordCount);

// Token types 1 to 57 in order.
constexpr const char* kTokenTypeWords[] = {
    "MENTITYTYPES", "MSTARTTRIGGERGROUP", "MSTARTTRIGGER", "MQUEST", "MOBJECTIVE", "MCOLOR", "MCAMERA", "MLOCATION",
    "MSOUNDLIST", "MBOOLEAN", "MSWITCH", "MTEAMS", "MPLAYERS", "MPLAYERSLOT", "MSELECTEDUNITNUM", "MPLAYERTYPE",
    "MPLAYERSTATUS", "MENTITY_ATTRIB", "MENTITYTYPE_ATTRIB", "MSIGNUM", "MRESOURCE", "MENTITYCATEGORY",
    "MENTITYTERRAININDEX", "MRELATION", "MUNITCOMMAND", "MUNITCOMMAND2", "MNATION", "MWORLDS",
    "MAICAMPAIGNPRODUCESTYLE", "MAIDIFFICULTY", "MMINIMAPSIGNALTYPES", "MENDSCENARIORESULT", "MPORTRAITPOSITION",
    "MAGGRESSION", "MLEVELRELATION", "MACTIONRELATION", "MLEVELVALUE", "MQUESTTYPE", "MQUESTSTATUS",
    "MQUESTCATEGORY", "MMESSAGETYPE", "MRESEARCHSTATUS", "MCOMMAND", "MMAPDIRECTION", "MDIFFICULTY", "MICONPANEL",
    "MGROUP", "MCHANNELLIST", "TEXT", "LANGUAGETEXT", "DWORD", "FLOAT", "DATAFILENAME", "LOCATION", "UNITTYPES",
    "COLOR", "VARIABLETEXT",
};
// Only the count is checked. The order must be kept by hand to match TriggerTokenType, where a
// value is the position plus one: "MWORLDS" at position 27 is kTokenWorlds, 28.
static_assert(sizeof(kTokenTypeWords) / sizeof(kTokenTypeWords[0]) == kTriggerTokenTypeCount);

// The cast to signed char makes bytes from 0x80 up negative, and so below 0x21, whether or not
// plain char is signed on the platform. The test for 0 has to come first, because the terminator
// is itself below 0x21 and the scan would otherwise run off the end of the string.
const char* SkipLowCharacters(const char* word) {
  while (*word != 0 && static_cast<signed char>(*word) < 0x21) ++word;
  return word;
}

}  // namespace

// Copies the word up to its ")" and compares the copy whole, so " delay)" gives 11 (position 9
// plus 2) and does not match "Delayms". Only leading characters are skipped: "Delay )" keeps its
// blank and "Delay(5)" becomes "Delay(5", and both are unknown.
int ElementIdFromName(const char* word) {
  if (word == nullptr) return 0;
  word = SkipLowCharacters(word);
  char name[256];
  std::size_t length = 0;
  while (word[length] != 0 && word[length] != ')') {
    // Reached with 255 characters stored and another one waiting. The last byte stays free for the
    // terminator, so a word of exactly 255 characters is still compared.
    if (length == sizeof(name) - 1) return 0;
    name[length] = word[length];
    ++length;
  }
  name[length] = 0;
  // Nothing is left of a text that is empty, holds only skipped characters or starts with ")"
  // after them.
  if (length == 0) return 0;
  for (int i = 0; i < kFirstElementCount; ++i)
    if (strcasecmp(name, kFirstElementWords[i]) == 0) return 2 + i;
  for (int i = 0; i < kSecondElementCount; ++i)
    if (strcasecmp(name, kSecondElementWords[i]) == 0) return 64 + i;
  return 0;
}

// Ids 0, 1, 63 and 230 fall outside both ranges and give null, so callers must test the answer
// before using it as a string. The pointer refers to a string literal and needs no freeing.
const char* ElementNameFromId(int id) {
  if (id >= 2 && id < 2 + kFirstElementCount) return kFirstElementWords[id - 2];
  if (id >= 64 && id < 64 + kSecondElementCount) return kSecondElementWords[id - 64];
  return nullptr;
}

// An unknown word and a null pointer give 0, the same value as kTokenLiteral, so the caller cannot
// tell them from a literal word by the result. The leading M matters: "MLOCATION" is 8, "LOCATION"
// is 54. Unlike the command lookup this one does not stop at ")", so "TEXT)" gives 0.
std::uint32_t SignatureTokenTypeFromName(const char* word) {
  if (word == nullptr) return 0;
  word = SkipLowCharacters(word);
  for (std::uint32_t i = 0; i < kTriggerTokenTypeCount; ++i)
    if (strcasecmp(word, kTokenTypeWords[i]) == 0) return i + 1;
  return 0;
}

// Type 0 has no word of its own and gives null; testing it first also keeps type - 1 from wrapping
// round to a huge index.
const char* SignatureTokenTypeName(std::uint32_t type) {
  return type >= 1 && type <= kTriggerTokenTypeCount ? kTokenTypeWords[type - 1] : nullptr;
}
