/*
 * Turns trigger keywords and type ids into new element objects. A constant table describes each id
 * with its keywords and its kind, and a second array, indexed directly by id, holds the function
 * that makes the object; that array is filled during static initialisation. A caller goes from
 * keyword to id and from id through the gap check to the maker, and CreateTriggerAction or
 * CreateTriggerValue then tests the kind of what was made. SetTriggerElementCreator can exchange a
 * maker later, and creation uses whichever stands in the array at that moment. A word or id that
 * cannot be resolved ends in 0 or null.
 */
#include "triggers/elements/TriggerRegistry.h"

#include <strings.h>

#include "triggers/TriggerAIActions.h"
#include "triggers/TriggerControlActions.h"
#include "triggers/TriggerEntityGroups.h"
#include "triggers/TriggerGameFlow.h"
#include "triggers/TriggerMapBounds.h"
#include "triggers/TriggerShowActions.h"
#include "triggers/TriggerSoundActions.h"
#include "triggers/TriggerTransmission.h"
#include "triggers/TriggerViewActions.h"
#include "triggers/TriggerTextActions.h"
#include "triggers/TriggerTypeSwitches.h"
#include "triggers/TriggerUnitActions.h"
#include "triggers/elements/ConstantValues.h"
#include "triggers/elements/CountElements.h"
#include "triggers/elements/EntityElements.h"
#include "triggers/elements/EntityStateElements.h"
#include "triggers/elements/PlayerElements.h"
#include "triggers/elements/TriggerElement.h"

namespace {

// One row per id, in rising order, with no rows for 181, 182 and 198. IndexOf computes a row's
// position from the id instead of searching, so a row that is added, dropped or moved shifts the
// rows behind it unless IndexOf and the id limits change with it. The first row has id 2, which
// leaves 0 free as the answer for an unknown word and as the end mark of saved sections, and 1 for
// the assignment line, ActionCondLine. Saved sections name elements by these ids, so a new number
// for an existing row would change what old records mean.
const STriggerElementInfo kTriggerElements[kTriggerElementClassCount] = {
    {2, nullptr, nullptr, "Number", kTriggerValueKind},
    {3, "RNDNUMBER", nullptr, "RndNumber", kTriggerValueKind},
    {4, "CHECK", nullptr, "Check", kTriggerValueKind},
    {5, "DELAYMS", nullptr, "Delayms", kTriggerValueKind},
    {6, "STARTTRIGGERGROUP", nullptr, "StartTriggerGroup", kTriggerActionKind},
    {7, "STARTTRIGGER", nullptr, "StartTrigger", kTriggerActionKind},
    {8, "RUNTRIGGER", nullptr, "RunTrigger", kTriggerActionKind},
    {9, "DESTROYTRIGGER", nullptr, "DestroyTrigger", kTriggerActionKind},
    {10, "RESTART", nullptr, "Restart", kTriggerActionKind},
    {11, "DELAY", nullptr, "Delay", kTriggerActionKind},
    {12, "GAMETIME", nullptr, "GameTime", kTriggerValueKind},
    {13, "GAMETIMEEXACT", nullptr, "GameTimeExact", kTriggerValueKind},
    {14, "REALTIMEEXACT", nullptr, "RealTimeExact", kTriggerValueKind},
    {15, "COUNTDOWNTIMER", nullptr, "CountdownTimer", kTriggerValueKind},
    {16, "SCENARIOVARIABLE", nullptr, "ScenarioVariable", kTriggerValueKind},
    {17, "CAMPAIGNVARIABLE", nullptr, "CampaignVariable", kTriggerValueKind},
    {18, "CONSOLEVALUE", nullptr, "ConsoleValue", kTriggerValueKind},
    {19, "INGAMEANIMISFINISHED", nullptr, "InGameAnimIsFinished", kTriggerValueKind},
    {20, "CHATMESSAGE", nullptr, "Chatmessage", kTriggerValueKind},
    {21, "WRITESIMPLETEXT", nullptr, "WriteSimpleText", kTriggerActionKind},
    {22, "WRITELANGUAGETEXT", nullptr, "WriteLanguageText", kTriggerActionKind},
    {23, "WRITELANGUAGETEXTDELAYED", nullptr, "WriteLanguageTextDelayed", kTriggerActionKind},
    {24, "WRITELANGUAGEMESSAGEDELAYED", nullptr, "WriteLanguageMessageDelayed", kTriggerActionKind},
    {25, "WRITELANGUAGECOUNTER", nullptr, "WriteLanguageCounter", kTriggerActionKind},
    {26, "SHOWUNITPORTRAIT", nullptr, "ShowUnitPortrait", kTriggerActionKind},
    {27, "AMIMATEUNITPORTRAIT", nullptr, "AmimateUnitPortrait", kTriggerActionKind},
    {28, "WRITETEXT", nullptr, "WriteText", kTriggerActionKind},
    {29, "EXECUTECONSOLECOMMAND", nullptr, "ExecuteConsoleCommand", kTriggerActionKind},
    {30, "PLAYINGAMEANIM", nullptr, "PlayInGameAnim", kTriggerActionKind},
    {31, "INGAMEANIMSKIP", nullptr, "IngameAnimSkip", kTriggerActionKind},
    {32, "PLAYEFFECT", nullptr, "PlayEffect", kTriggerActionKind},
    {33, "SETSCENARIOTRIGGERSCALLINGRATE", nullptr, "SetScenarioTriggersCallingRate", kTriggerActionKind},
    {34, "SAVECAMPAIGNDATA", nullptr, "SaveCampaignData", kTriggerActionKind},
    {35, "LOADCAMPAIGNDATA", nullptr, "LoadCampaignData", kTriggerActionKind},
    {36, "HIGHRESOLUTIONPATHFINDER", nullptr, "HighResolutionPathFinder", kTriggerActionKind},
    {37, "SETMAXNUMSELECTEDUNIT", nullptr, "SetMaxNumSelectedUnit", kTriggerActionKind},
    {38, "STARTCTFRULE", nullptr, "StartCTFRule", kTriggerActionKind},
    {39, "ENDGAME", nullptr, "EndGame", kTriggerValueKind},
    {40, "DETECTEDDIFFICULTY", nullptr, "DetectedDifficulty", kTriggerValueKind},
    {41, "SCENARIORESULT", nullptr, "ScenarioResult", kTriggerActionKind},
    {42, "ENDSCENARIO", nullptr, "EndScenario", kTriggerActionKind},
    {43, "SETNEXTSCENARIOMAP", nullptr, "SetNextScenarioMap", kTriggerActionKind},
    {44, "FREEZEGAME", nullptr, "FreezeGame", kTriggerActionKind},
    {45, "MELEEENDGAME", nullptr, "MeleeEndGame", kTriggerActionKind},
    {46, "MELEERESOURCES", nullptr, "MeleeResources", kTriggerActionKind},
    {47, "ANTIHIDETHEFARM", nullptr, "AntiHideTheFarm", kTriggerActionKind},
    {48, "ANTIHIDETHEFARMCOND", nullptr, "AntiHideTheFarmCond", kTriggerValueKind},
    {49, "ENTITIESACTIONONMAP", nullptr, "EntitiesActionOnMap", kTriggerActionKind},
    {50, "NUMSELECTEDENTITY", nullptr, "NumSelectedUnit", kTriggerValueKind},
    {51, "SELECTUNIT", nullptr, "SelectUnit", kTriggerActionKind},
    {52, "SENDMINIMAPSIGNAL", nullptr, "SendMinimapSignal", kTriggerActionKind},
    {53, "SENDMINIMAPSIGNALUNIT", nullptr, "SendMinimapSignalUnit", kTriggerActionKind},
    {54, "RESOURCE", nullptr, "Resource", kTriggerValueKind},
    {55, "HARVESTEDRESOURCE", nullptr, "HarvestedResource", kTriggerValueKind},
    {56, "KILLEDENTITYAMOUNT", nullptr, "KilledEntityAmount", kTriggerValueKind},
    {57, "DELETEENTITY", nullptr, "DeleteEntity", kTriggerActionKind},
    {58, "SETENTITYLEVEL", nullptr, "SetEntityLevel", kTriggerActionKind},
    {59, "SETENTITYINVULNERABILITY", nullptr, "SetEntityInvulnerability", kTriggerActionKind},
    {60, "SETENTITYATTRIBUTE", nullptr, "SetEntityAttribute", kTriggerActionKind},
    {61, "LOSTENTITYAMOUNT", nullptr, "LostEntityAmount", kTriggerValueKind},
    {62, "LIVEENTITYAMOUNT", nullptr, "LiveEntityAmount", kTriggerValueKind},
    {63, "KILLEDENTITYCATEGORY", nullptr, "KilledEntityCategory", kTriggerValueKind},
    {64, "LOSTENTITYCATEGORY", nullptr, "LostEntityCategory", kTriggerValueKind},
    {65, "LIVEENTITYCATEGORY", nullptr, "LiveEntityCategory", kTriggerValueKind},
    {66, "GETNUMPLAYERS", nullptr, "GetNumPlayers", kTriggerValueKind},
    {67, "COLLECTIVEEXPERIENCE", nullptr, "CollectiveExperience", kTriggerValueKind},
    {68, "PLAYERSLOTUSE", nullptr, "PlayerSlotUse", kTriggerValueKind},
    {69, "PLAYERSLOTSTATUS", nullptr, "PlayerSlotStatus", kTriggerValueKind},
    {70, "GETPLAYERRELATION", nullptr, "GetPlayerRelation", kTriggerValueKind},
    {71, "PLAYERNATION", nullptr, "PlayerNation", kTriggerValueKind},
    {72, "SUPPLYMAX", nullptr, "SupplyMax", kTriggerValueKind},
    {73, "ISENTITYATTACKED", nullptr, "IsEntityAttacked", kTriggerValueKind},
    {74, "GIVEVISION", nullptr, "GiveVision", kTriggerActionKind},
    {75, "ASSIGN", nullptr, "Assign", kTriggerActionKind},
    {76, "REMOVE", nullptr, "Remove", kTriggerActionKind},
    {77, "SETPLAYERRESOURCE", nullptr, "SetPlayerResource", kTriggerActionKind},
    {78, "SETPLAYERRELATION", nullptr, "SetPlayerRelation", kTriggerActionKind},
    {79, "SETTEAMRELATION", nullptr, "SetTeamRelation", kTriggerActionKind},
    {80, "SETPLAYERCOLOR", nullptr, "SetPlayerColor", kTriggerActionKind},
    {81, "SETAGRESSIONRANGE", nullptr, "SetAgressionRange", kTriggerActionKind},
    {82, "NUMENTITYTYPEINAREA", nullptr, "NumEntityTypeInArea", kTriggerValueKind},
    {83, "NUMENTITYCATEGORYINAREA", nullptr, "NumEntityCategoryInArea", kTriggerValueKind},
    {84, "NUMENTITYNOTCOMPLETED", nullptr, "NumEntityNotCompleted", kTriggerValueKind},
    {85, "NUMENTITYTYPEVISIBLETOPLAYER", nullptr, "NumEntityTypeVisibleToPlayer", kTriggerValueKind},
    {86, "NUMENTITYFOGGEDTOPLAYER", nullptr, "NumEntityFoggedToPlayer", kTriggerValueKind},
    {87, "NUMENTITYSHROUDEDTOPLAYER", nullptr, "NumEntityShroudedToPlayer", kTriggerValueKind},
    {88, "NUMENTITYPERFORMESACTION", nullptr, "NumEntityPerformesAction", kTriggerValueKind},
    {89, "NUMPRODUCEDENTITYCATEGORY", nullptr, "NumProducedEntityCategory", kTriggerValueKind},
    {90, "NUMPRODUCEDENTITYTYPE", nullptr, "NumProducedEntityType", kTriggerValueKind},
    {91, "NUMONPRODUCEDENTITYTYPE", nullptr, "NumOnProducedEntityType", kTriggerValueKind},
    {92, "NUMSELECTEDGROUPENTITY", nullptr, "NumSelectedGroupEntity", kTriggerValueKind},
    {93, "NUMSELECTEDSUPERGROUPENTITY", nullptr, "NumSelectedSuperGroupEntity", kTriggerValueKind},
    {94, "NUMITEMONENTITIESINAREA", nullptr, "NumItemOnEntitiesInArea", kTriggerValueKind},
    {95, "NUMENTITYGARRISONED", nullptr, "NumEntityGarrisoned", kTriggerValueKind},
    {96, "GETENTITYATTRIBUTE", nullptr, "GetEntityAttribute", kTriggerValueKind},
    {97, "ENTITYTYPEATTRIBUTE", nullptr, "EntityTypeAttribute", kTriggerValueKind},
    {98, "CREATEENTITYAMOUNT", nullptr, "CreateEntityAmount", kTriggerValueKind},
    {99, "CONTROLENTITYAMOUNT", nullptr, "ControlEntityAmount", kTriggerValueKind},
    {100, "CREATEENTITY", nullptr, "CreateEntity", kTriggerActionKind},
    {101, "CONTROLENTITY", nullptr, "ControlEntity", kTriggerActionKind},
    {102, "CONTROLENTITYCATEGORY", nullptr, "ControlEntityCategory", kTriggerActionKind},
    {103, "ATTACKENTITY", nullptr, "AttackEntity", kTriggerActionKind},
    {104, "ATTACKGROUND", nullptr, "AttackGround", kTriggerActionKind},
    {105, "SETAGGRESSION", nullptr, "SetAggression", kTriggerActionKind},
    {106, "KILLENTITY", nullptr, "KillEntity", kTriggerActionKind},
    {107, "CHANGEOWNER", nullptr, "ChangeOwner", kTriggerActionKind},
    {108, "SET2WAYTELEPORT", nullptr, "Set2WayTeleport", kTriggerActionKind},
    {109, "SET1WAYTELEPORT", nullptr, "Set1WayTeleport", kTriggerActionKind},
    {110, "PLAYANIMONENTITY", nullptr, "PlayAnimOnEntity", kTriggerActionKind},
    {111, "PLAYEFFECTONENTITIES", nullptr, "PlayEffectOnEntities", kTriggerActionKind},
    {112, "ENTITYAVAILABLE", nullptr, "EntityAvailable", kTriggerActionKind},
    {113, "AUTOCAST", nullptr, "AutoCast", kTriggerActionKind},
    {114, "WEAPON", nullptr, "Weapon", kTriggerActionKind},
    {115, "RESEARCH", nullptr, "Research", kTriggerActionKind},
    {116, "ADDITEMTOENTITY", nullptr, "AddItemToEntity", kTriggerActionKind},
    {117, "REMOVEITEMFROMENTITY", nullptr, "RemoveItemFromEntity", kTriggerActionKind},
    {118, "PRODUCEENTITYTYPE", nullptr, "ProduceEntityType", kTriggerActionKind},
    {119, "BUILDENTITYTYPE", nullptr, "BuildEntityType", kTriggerActionKind},
    {120, "BUILDLINKEDENTITY", nullptr, "BuildLinkedEntity", kTriggerActionKind},
    {121, "SAVEENTITYGROUP", nullptr, "SaveEntityGroup", kTriggerActionKind},
    {122, "LOADENTITYGROUP", nullptr, "LoadEntityGroup", kTriggerActionKind},
    {123, "COPYENTITYGROUP", nullptr, "CopyEntityGroup", kTriggerActionKind},
    {124, "HIGHLIGHTOBJECT", nullptr, "HighlightObject", kTriggerActionKind},
    {125, "ACTIVATEWEAPONENTITYTYPE", nullptr, "ActivateWeaponEntityType", kTriggerActionKind},
    {126, "ENTITYMORPH", nullptr, "EntityMorph", kTriggerActionKind},
    {127, "SETENTITYCOLOR", nullptr, "SetEntityColor", kTriggerActionKind},
    {128, "ADDTRAPENTITY", nullptr, "AddTrapEntity", kTriggerActionKind},
    {129, "CREATEBOULDERTRAP", nullptr, "CreateBoulderTrap", kTriggerActionKind},
    {130, "CREATEPOISONTRAP", nullptr, "CreatePoisonTrap", kTriggerActionKind},
    {131, "FORCEUNITPLAYANIMATION", nullptr, "ForceUnitPlayAnimation", kTriggerActionKind},
    {132, "SETUNITCOLOR", nullptr, "SetUnitColor", kTriggerActionKind},
    {133, "ENABLEGARRISON", nullptr, "EnableGarrison", kTriggerActionKind},
    {134, "ACTIVATEWEAPON", nullptr, "ActivateWeapon", kTriggerActionKind},
    {135, "ISITEMONENTITY", nullptr, "IsItemOnEntity", kTriggerValueKind},
    {136, "ISUNITINLOCATION", nullptr, "IsUnitInLocation", kTriggerValueKind},
    {137, "NUMENTITYNEAR", nullptr, "NumEntityNear", kTriggerValueKind},
    {138, "UNITATTRIBUTE", nullptr, "UnitAttribute", kTriggerValueKind},
    {139, "UNITISDEAD", nullptr, "UnitIsDead", kTriggerValueKind},
    {140, "UNITISBUILTUP", nullptr, "UnitIsBuiltUp", kTriggerValueKind},
    {141, "UNITISGARRISONED", nullptr, "UnitIsGarrisoned", kTriggerValueKind},
    {142, "CONTROLUNIT", nullptr, "ControlUnit", kTriggerActionKind},
    {143, "CHANGEUNITOWNER", nullptr, "ChangeUnitOwner", kTriggerActionKind},
    {144, "ATTACKUNIT", nullptr, "AttackUnit", kTriggerActionKind},
    {145, "BUILDENTITY", nullptr, "BuildEntity", kTriggerActionKind},
    {146, "PRODUCEENTITY", nullptr, "ProduceEntity", kTriggerActionKind},
    {147, "LINKENTITY", nullptr, "LinkEntity", kTriggerActionKind},
    {148, "LINKENTITY2", nullptr, "LinkEntity2", kTriggerActionKind},
    {149, "ADDITEMTOUNIT", nullptr, "AddItemToUnit", kTriggerActionKind},
    {150, "REMOVEITEMFROMUNIT", nullptr, "RemoveItemFromUnit", kTriggerActionKind},
    {151, "ACTIVATEUNIT", nullptr, "ActivateUnit", kTriggerActionKind},
    {152, "UNITMORPH", nullptr, "UnitMorph", kTriggerActionKind},
    {153, "GATE", nullptr, "Gate", kTriggerActionKind},
    {154, "CREATEUNIT", nullptr, "CreateUnit", kTriggerActionKind},
    {155, "VISIONTOENTITY", nullptr, "VisionToEntity", kTriggerActionKind},
    {156, "SAVEUNIT", nullptr, "SaveUnit", kTriggerActionKind},
    {157, "LOADUNIT", nullptr, "LoadUnit", kTriggerActionKind},
    {158, "ENTITYLIGHT", nullptr, "EntityLight", kTriggerActionKind},
    {159, "ADDAIARMYCOMPOSITION", nullptr, "AddAIArmyComposition", kTriggerActionKind},
    {160, "ADDAIDEFENDLOCATION", nullptr, "AddAIDefendLocation", kTriggerActionKind},
    {161, "ADDAIATTACKLOCATION", nullptr, "AddAIAttackLocation", kTriggerActionKind},
    {162, "ADDAIPATROLLOCATION", nullptr, "AddAIPatrolLocation", kTriggerActionKind},
    {163, "ADDAIPATROLLOCATION2", nullptr, "AddAIPatrolLocation2", kTriggerActionKind},
    {164, "ADDAIPATROLLOCATION3", nullptr, "AddAIPatrolLocation3", kTriggerActionKind},
    {165, "ASSIGNCAMPAIGNAI1", nullptr, "AssignCampaignAI1", kTriggerActionKind},
    {166, "ASSIGNCAMPAIGNAI2", nullptr, "AssignCampaignAI2", kTriggerActionKind},
    {167, "SETAIMILITARYUNITRATIO", nullptr, "SetAiMilitaryUnitRatio", kTriggerActionKind},
    {168, "SETAIMINRESEARCHTIME", nullptr, "SetAiMinResearchTime", kTriggerActionKind},
    {169, "SETAIATTACKPARAMETERS", nullptr, "SetAIAttackParameters", kTriggerActionKind},
    {170, "SETAIARMYCOMPOSITION", nullptr, "SetAIArmyComposition", kTriggerActionKind},
    {171, "MAINTAINBASE", nullptr, "MaintainBase", kTriggerActionKind},
    {172, "MAINTAINDEFENDARMY", nullptr, "MaintainDefendArmy", kTriggerActionKind},
    {173, "MAINTAINPATROLARMY", nullptr, "MaintainPatrolArmy", kTriggerActionKind},
    {174, "MAINTAINATTACKARMY", nullptr, "MaintainAttackArmy", kTriggerActionKind},
    {175, "MAINTAINPROTECTARMY", nullptr, "MaintainProtectArmy", kTriggerActionKind},
    {176, "AIBUILDENTITY", nullptr, "AIBuildEntity", kTriggerActionKind},
    {177, "MAINTAINHEADROOMBASE", nullptr, "MaintainHeadRoomBase", kTriggerActionKind},
    {178, "DESTRUCTAITRIGGER", nullptr, "DestructAITrigger", kTriggerActionKind},
    {179, "AISETPROTECTGROUP", nullptr, "AISetProtectGroup", kTriggerActionKind},
    {180, "AISETPROTECTORGROUP", nullptr, "AISetProtectorGroup", kTriggerActionKind},
    {183, "MOVECAMERATOPOSITION", nullptr, "MoveCameraToPosition", kTriggerActionKind},
    {184, "MOVECAMERA", nullptr, "MoveCamera", kTriggerActionKind},
    {185, "ZOOMCAMERA", nullptr, "ZoomCamera", kTriggerActionKind},
    {186, "SETCAMERA", nullptr, "SetCamera", kTriggerActionKind},
    {187, "SETCAMERAFOV", nullptr, "SetCameraFov", kTriggerActionKind},
    {188, "SETCAMERAIDLE", nullptr, "SetCameraIdle", kTriggerActionKind},
    {189, "CAMERALOCK", nullptr, "CameraLock", kTriggerActionKind},
    {190, "RESETCAMERA", nullptr, "ResetCamera", kTriggerActionKind},
    {191, "CAMERAFOLLOWSUNIT", nullptr, "CameraFollowsUnit", kTriggerActionKind},
    {192, "CAMERAFOLLOWSENTITY", nullptr, "CameraFollowsEntity", kTriggerActionKind},
    {193, "DISABLEFOLLOWCAMERA", nullptr, "DisableFollowCamera", kTriggerActionKind},
    {194, "MESSAGEBOX", nullptr, "MessageBox", kTriggerActionKind},
    {195, "HIGHLIGHTICONPOSITON", nullptr, "HighlightIconPositon", kTriggerActionKind},
    {196, "SHOWINGAMEPICTURE", nullptr, "ShowIngamePicture", kTriggerActionKind},
    {197, "HIDEINGAMEPICTURE", nullptr, "HideIngamePicture", kTriggerActionKind},
    {199, "STARTLIGHTSET", "STARTWEATHERSET", "StartLightSet", kTriggerActionKind},
    {200, "PLAYSOUND", nullptr, "PlaySound", kTriggerActionKind},
    {201, "PLAYSOUND3D", nullptr, "PlaySound3D", kTriggerActionKind},
    {202, "PLAYSOUNDFROMLOCATION", nullptr, "PlaySoundFromLocation", kTriggerActionKind},
    {203, "PLAYSOUNDFROMUNIT", nullptr, "PlaySoundFromUnit", kTriggerActionKind},
    {204, "PLAYSOUNDFROMOFFSET", nullptr, "PlaySoundFromOffset", kTriggerActionKind},
    {205, "STOPSOUND", nullptr, "StopSound", kTriggerActionKind},
    {206, "SETSOUNDVOLUME", nullptr, "SetSoundVolume", kTriggerActionKind},
    {207, "ATTACHSOUND", nullptr, "AttachSound", kTriggerActionKind},
    {208, "MOVESOUND", nullptr, "MoveSound", kTriggerActionKind},
    {209, "RESUMESOUND", nullptr, "ResumeSound", kTriggerActionKind},
    {210, "RESETSOUND", nullptr, "ResetSound", kTriggerActionKind},
    {211, "SETCHANNELVOLUME", nullptr, "SetChannelVolume", kTriggerActionKind},
    {212, "RESETCHANNELVOLUME", nullptr, "ResetChannelVolume", kTriggerActionKind},
    {213, "INGAMECHANNELVOLUME", nullptr, "IngameChannelVolume", kTriggerActionKind},
    {214, "QUESTSTATUS", nullptr, "QuestStatus", kTriggerValueKind},
    {215, "OBJECTIVESTATUS", nullptr, "ObjectiveStatus", kTriggerValueKind},
    {216, "CREATEQUEST", nullptr, "CreateQuest", kTriggerActionKind},
    {217, "MODIFYQUEST", nullptr, "ModifyQuest", kTriggerActionKind},
    {218, "ADDOBJECTIVE", nullptr, "AddObjective", kTriggerActionKind},
    {219, "MODIFYOBJECTIVE", nullptr, "ModifyObjective", kTriggerActionKind},
    {220, "SHOWQUEST", nullptr, "ShowQuest", kTriggerActionKind},
    {221, "QUESTWINDOWICONS", nullptr, "QuestWindowIcons", kTriggerActionKind},
    {222, "MODIFYMAPBOUNDARIES", nullptr, "ModifyMapBoundaries", kTriggerValueKind},
    {223, "SETMAPBOUNDARIES", nullptr, "SetMapBoundaries", kTriggerActionKind},
    {224, "EXTENDMAPBOUNDARIESTOMAX", nullptr, "ExtendMapBoundariesToMax", kTriggerActionKind},
    {225, "SIGHTRANGEMODIFIER", nullptr, "SightRangeModifier", kTriggerActionKind},
    {226, "SETPHYSICSMAPBOUNDARIES", nullptr, "SetPhysicsMapBoundaries", kTriggerActionKind},
    {227, "TRANSMISSIONISINPROGRESS", nullptr, "TransmissionIsInProgress", kTriggerValueKind},
    {228, "TRANSMISSIONVISION", nullptr, "TransmissionVision", kTriggerActionKind},
    {229, "TRANSMISSIONSIGNALFROM", nullptr, "TransmissionSignalFrom", kTriggerActionKind},
    {230, "TRANSMISSIONHIGHLIGHT", nullptr, "TransmissionHighlight", kTriggerActionKind},
    {231, "TRANSMISSIONDELAY", nullptr, "TransmissionDelay", kTriggerActionKind},
    {232, "PERFORMTRANSMISSION", nullptr, "PerformTransmission", kTriggerActionKind},
};

// Gives each class a plain function with the same signature, so that its address fits the array of
// makers. T has to be a concrete class derived from TriggerElement with a default constructor. The
// object comes from new and belongs to the caller, who may delete it through the base pointer:
// ActionLine's destructor is declared with override, so the destructor of the base is virtual.
template <class T>
TriggerElement* Make() {
  return new T;
}

// The makers by id; a family adds its classes here.
PFN_TRIGGERELEMENTCREATE g_apfnCreators[kLastTriggerElementId + 1] = {};

// Stores one maker for every id that has a row in the table. Each statement names its index, so
// the order of the statements has no meaning, and the groups follow families of classes, not
// numbers. The class under an index must be of the kind its row states and should answer the same
// number from GetTypeId, because a saved section stores the type id and a reader has to get the
// same class back from it. Indexes that are not named, such as 181, 182 and 198, keep the null
// they were initialised with.
bool InitCreators() {
  // Row 2 has no keyword. TriggerKeywordToType answers 2 for a word that begins with a digit or
  // "-", so "25" or "-3" in an expression leads to this class.
  g_apfnCreators[2] = &Make<TrigValueNumber>;
  g_apfnCreators[3] = &Make<TrigValueRndNumber>;
  g_apfnCreators[4] = &Make<TrigValueCheck>;
  // DELAYMS is a value, while DELAY, id 11, is an action. Each is refused where the other kind is
  // asked for: CreateTriggerAction(5) and CreateTriggerValue(11) both answer null.
  g_apfnCreators[5] = &Make<TrigValueDelayms>;
  g_apfnCreators[6] = &Make<TrigActionStartTriggerGroup>;
  g_apfnCreators[7] = &Make<TrigActionStartTrigger>;
  g_apfnCreators[8] = &Make<TrigActionRunTrigger>;
  g_apfnCreators[9] = &Make<TrigActionDestroyTrigger>;
  // Ids 10 and 11 also have a meaning outside this array: they are two of the four types after
  // which ExecuteTriggerActions leaves a chain. Moving either class to another number would let
  // the actions behind it run on at once.
  g_apfnCreators[10] = &Make<TrigActionRestart>;
  g_apfnCreators[11] = &Make<TrigActionDelay>;
  g_apfnCreators[12] = &Make<TrigValueGameTime>;
  g_apfnCreators[13] = &Make<TrigValueGameTimeExact>;
  g_apfnCreators[14] = &Make<TrigValueRealTimeExact>;
  g_apfnCreators[15] = &Make<TrigValueCountdownTimer>;
  // The class name is shorter than the word in the table: id 33 is written
  // SETSCENARIOTRIGGERSCALLINGRATE in a trigger. Class names play no part in the lookup, which
  // compares the table's keywords alone.
  g_apfnCreators[33] = &Make<TrigActionSetCallingRate>;
  g_apfnCreators[16] = &Make<TrigValueScenarioVariable>;
  g_apfnCreators[17] = &Make<TrigValueCampaignVariable>;
  g_apfnCreators[18] = &Make<TrigValueConsoleValue>;
  g_apfnCreators[20] = &Make<TrigValueChatmessage>;
  g_apfnCreators[54] = &Make<TrigValueResource>;
  g_apfnCreators[55] = &Make<TrigValueHarvestedResource>;
  g_apfnCreators[56] = &Make<TrigValueKilledEntityAmount>;
  g_apfnCreators[61] = &Make<TrigValueLostEntityAmount>;
  g_apfnCreators[63] = &Make<TrigValueKilledEntityCategory>;
  g_apfnCreators[64] = &Make<TrigValueLostEntityCategory>;
  g_apfnCreators[66] = &Make<TrigValueGetNumPlayers>;
  g_apfnCreators[89] = &Make<TrigValueNumProducedEntityCategory>;
  g_apfnCreators[90] = &Make<TrigValueNumProducedEntityType>;
  // COLLECTIVEEXPERIENCE. The neighbours 89 and 90 stand before it here although their rows come
  // later in the table; the index in the brackets is what ties a class to its row.
  g_apfnCreators[67] = &Make<TrigValueCollectiveExperience>;
  g_apfnCreators[68] = &Make<TrigValuePlayerSlotUse>;
  g_apfnCreators[69] = &Make<TrigValuePlayerSlotStatus>;
  g_apfnCreators[70] = &Make<TrigValueGetPlayerRelation>;
  g_apfnCreators[71] = &Make<TrigValuePlayerNation>;
  g_apfnCreators[72] = &Make<TrigValueSupplyMax>;
  g_apfnCreators[73] = &Make<TrigValueIsEntityAttacked>;
  g_apfnCreators[75] = &Make<TrigActionAssign>;
  g_apfnCreators[76] = &Make<TrigActionRemove>;
  g_apfnCreators[77] = &Make<TrigActionSetPlayerResource>;
  g_apfnCreators[78] = &Make<TrigActionSetPlayerRelation>;
  g_apfnCreators[79] = &Make<TrigActionSetTeamRelation>;
  g_apfnCreators[80] = &Make<TrigActionSetPlayerColor>;
  // The keyword of id 81 is SETAGRESSIONRANGE with one G, that of id 105 is SETAGGRESSION with
  // two. The comparison ignores case but not spelling, so a trigger text has to use each word as
  // its row has it.
  g_apfnCreators[81] = &Make<TrigActionSetAgressionRange>;
  g_apfnCreators[57] = &Make<TrigActionDeleteEntity>;
  // CREATEENTITY, an action, shares its beginning with CREATEENTITYAMOUNT, id 98, a value.
  // Keywords are compared as whole words, so the shorter one does not catch the longer.
  g_apfnCreators[100] = &Make<TrigActionCreateEntity>;
  g_apfnCreators[106] = &Make<TrigActionKillEntity>;
  g_apfnCreators[101] = &Make<TrigActionControlEntity>;
  g_apfnCreators[102] = &Make<TrigActionControlEntityCategory>;
  g_apfnCreators[103] = &Make<TrigActionAttackEntity>;
  g_apfnCreators[104] = &Make<TrigActionAttackGround>;
  g_apfnCreators[105] = &Make<TrigActionSetAggression>;
  g_apfnCreators[142] = &Make<TrigActionControlUnit>;
  g_apfnCreators[118] = &Make<TrigActionProduceEntityType>;
  // Id 119, BUILDENTITYTYPE, is served by a class whose name ends in At. The class named
  // BuildEntity belongs to another row, id 145 with the keyword BUILDENTITY, so the two must not
  // be exchanged when this list is edited.
  g_apfnCreators[119] = &Make<TrigActionBuildEntityTypeAt>;
  g_apfnCreators[120] = &Make<TrigActionBuildLinkedEntity>;
  g_apfnCreators[144] = &Make<TrigActionAttackUnit>;
  g_apfnCreators[145] = &Make<TrigActionBuildEntity>;
  g_apfnCreators[62] = &Make<TrigValueLiveEntityAmount>;
  g_apfnCreators[65] = &Make<TrigValueLiveEntityCategory>;
  g_apfnCreators[74] = &Make<TrigActionGiveVision>;
  g_apfnCreators[21] = &Make<TrigActionWriteSimpleText>;
  g_apfnCreators[22] = &Make<TrigActionWriteLanguageText>;
  // Ids 23 and 24 are the other two types after which ExecuteTriggerActions stops, which the
  // undelayed forms 21 and 22 do not do. A delayed form therefore ends the current pass over its
  // chain, and what follows it is not executed in that pass.
  g_apfnCreators[23] = &Make<TrigActionWriteLanguageTextDelayed>;
  g_apfnCreators[24] = &Make<TrigActionWriteLanguageMessageDelayed>;
  g_apfnCreators[25] = &Make<TrigActionWriteLanguageCounter>;
  g_apfnCreators[28] = &Make<TrigActionWriteText>;
  g_apfnCreators[29] = &Make<TrigActionExecuteConsoleCommand>;
  g_apfnCreators[194] = &Make<TrigActionMessageBox>;
  g_apfnCreators[26] = &Make<TrigActionShowUnitPortrait>;
  // The word a trigger must use is AMIMATEUNITPORTRAIT, letter for letter as in the table; the
  // class name has the same spelling.
  g_apfnCreators[27] = &Make<TrigActionAmimateUnitPortrait>;
  g_apfnCreators[30] = &Make<TrigActionPlayInGameAnim>;
  g_apfnCreators[31] = &Make<TrigActionIngameAnimSkip>;
  g_apfnCreators[195] = &Make<TrigActionHighlightIconPositon>;
  g_apfnCreators[196] = &Make<TrigActionShowIngamePicture>;
  g_apfnCreators[197] = &Make<TrigActionHideIngamePicture>;
  g_apfnCreators[216] = &Make<TrigActionCreateQuest>;
  g_apfnCreators[217] = &Make<TrigActionModifyQuest>;
  g_apfnCreators[218] = &Make<TrigActionAddObjective>;
  g_apfnCreators[219] = &Make<TrigActionModifyObjective>;
  g_apfnCreators[220] = &Make<TrigActionShowQuest>;
  g_apfnCreators[221] = &Make<TrigActionQuestWindowIcons>;
  // 232 is the highest id named here, so kLastTriggerElementId must be at least 232 for this write
  // to stay inside the array. A new id behind it needs a higher limit, a table row with a matching
  // class count, and a maker in this function.
  g_apfnCreators[232] = &Make<TrigActionPerformTransmission>;
  g_apfnCreators[34] = &Make<TrigActionSaveCampaignData>;
  g_apfnCreators[35] = &Make<TrigActionLoadCampaignData>;
  g_apfnCreators[36] = &Make<TrigActionHighResolutionPathFinder>;
  g_apfnCreators[37] = &Make<TrigActionSetMaxNumSelectedUnit>;
  g_apfnCreators[38] = &Make<TrigActionStartCTFRule>;
  // ENDGAME is a value and can stand in a condition, while ENDSCENARIO, id 42, is an action. The
  // kind cannot be told from the word; the table and the base class decide.
  g_apfnCreators[39] = &Make<TrigValueEndGame>;
  g_apfnCreators[40] = &Make<TrigValueDetectedDifficulty>;
  g_apfnCreators[41] = &Make<TrigActionScenarioResult>;
  g_apfnCreators[42] = &Make<TrigActionEndScenario>;
  g_apfnCreators[43] = &Make<TrigActionSetNextScenarioMap>;
  g_apfnCreators[44] = &Make<TrigActionFreezeGame>;
  g_apfnCreators[45] = &Make<TrigActionMeleeEndGame>;
  g_apfnCreators[46] = &Make<TrigActionMeleeResources>;
  g_apfnCreators[47] = &Make<TrigActionAntiHideTheFarm>;
  // The value that goes with the action of id 47. They are separate classes because IsValue is
  // final in both ValueLine and ActionLine, so one class cannot serve as a condition operand and
  // as an action line.
  g_apfnCreators[48] = &Make<TrigValueAntiHideTheFarmCond>;
  g_apfnCreators[49] = &Make<TrigActionEntitiesActionOnMap>;
  // This row has two keywords, STARTLIGHTSET and STARTWEATHERSET. Both resolve to id 199 and so to
  // the same class, and the id does not tell afterwards which word the text used.
  g_apfnCreators[199] = &Make<TrigActionStartLightSet>;
  // A value in the middle of actions: 223 to 226 change or extend boundaries and sight as action
  // lines, but 222 derives from the value side and is built through CreateTriggerValue as an
  // operand of an expression.
  g_apfnCreators[222] = &Make<TrigValueModifyMapBoundaries>;
  g_apfnCreators[223] = &Make<TrigActionSetMapBoundaries>;
  g_apfnCreators[224] = &Make<TrigActionExtendMapBoundariesToMax>;
  g_apfnCreators[225] = &Make<TrigActionSightRangeModifier>;
  g_apfnCreators[226] = &Make<TrigActionSetPhysicsMapBoundaries>;
  g_apfnCreators[32] = &Make<TrigActionPlayEffect>;
  g_apfnCreators[52] = &Make<TrigActionSendMinimapSignal>;
  g_apfnCreators[58] = &Make<TrigActionSetEntityLevel>;
  g_apfnCreators[59] = &Make<TrigActionSetEntityInvulnerability>;
  g_apfnCreators[60] = &Make<TrigActionSetEntityAttribute>;
  g_apfnCreators[96] = &Make<TrigValueGetEntityAttribute>;
  g_apfnCreators[97] = &Make<TrigValueEntityTypeAttribute>;
  g_apfnCreators[107] = &Make<TrigActionChangeOwner>;
  g_apfnCreators[110] = &Make<TrigActionPlayAnimOnEntity>;
  g_apfnCreators[116] = &Make<TrigActionAddItemToEntity>;
  g_apfnCreators[117] = &Make<TrigActionRemoveItemFromEntity>;
  g_apfnCreators[124] = &Make<TrigActionHighlightObject>;
  g_apfnCreators[125] = &Make<TrigActionActivateWeaponEntityType>;
  g_apfnCreators[126] = &Make<TrigActionEntityMorph>;
  g_apfnCreators[127] = &Make<TrigActionSetEntityColor>;
  // The actions and values on named units.
  g_apfnCreators[53] = &Make<TrigActionSendMinimapSignalUnit>;
  // The digit inside SET2WAYTELEPORT does no harm to the lookup, since only the first character
  // decides whether a word counts as a number. A new keyword must not begin with a digit or "-",
  // or it would resolve to id 2.
  g_apfnCreators[108] = &Make<TrigActionSet2WayTeleport>;
  g_apfnCreators[109] = &Make<TrigActionSet1WayTeleport>;
  g_apfnCreators[111] = &Make<TrigActionPlayEffectOnEntities>;
  g_apfnCreators[128] = &Make<TrigActionAddTrapEntity>;
  g_apfnCreators[129] = &Make<TrigActionCreateBoulderTrap>;
  g_apfnCreators[130] = &Make<TrigActionCreatePoisonTrap>;
  g_apfnCreators[131] = &Make<TrigActionForceUnitPlayAnimation>;
  g_apfnCreators[132] = &Make<TrigActionSetUnitColor>;
  g_apfnCreators[133] = &Make<TrigActionEnableGarrison>;
  g_apfnCreators[134] = &Make<TrigActionActivateWeapon>;
  g_apfnCreators[143] = &Make<TrigActionChangeUnitOwner>;
  g_apfnCreators[146] = &Make<TrigActionProduceEntity>;
  g_apfnCreators[147] = &Make<TrigActionLinkEntity>;
  // LINKENTITY and LINKENTITY2 are two rows with two classes, not one class with a variant, so
  // each has its own type id in saved data.
  g_apfnCreators[148] = &Make<TrigActionLinkEntity2>;
  g_apfnCreators[149] = &Make<TrigActionAddItemToUnit>;
  g_apfnCreators[150] = &Make<TrigActionRemoveItemFromUnit>;
  g_apfnCreators[151] = &Make<TrigActionActivateUnit>;
  g_apfnCreators[152] = &Make<TrigActionUnitMorph>;
  g_apfnCreators[153] = &Make<TrigActionGate>;
  g_apfnCreators[154] = &Make<TrigActionCreateUnit>;
  g_apfnCreators[155] = &Make<TrigActionVisionToEntity>;
  g_apfnCreators[156] = &Make<TrigActionSaveUnit>;
  g_apfnCreators[158] = &Make<TrigActionEntityLight>;
  g_apfnCreators[19] = &Make<TrigValueInGameAnimIsFinished>;
  g_apfnCreators[135] = &Make<TrigValueIsItemOnEntity>;
  g_apfnCreators[137] = &Make<TrigValueNumEntityNear>;
  g_apfnCreators[138] = &Make<TrigValueUnitAttribute>;
  g_apfnCreators[139] = &Make<TrigValueUnitIsDead>;
  g_apfnCreators[140] = &Make<TrigValueUnitIsBuiltUp>;
  g_apfnCreators[141] = &Make<TrigValueUnitIsGarrisoned>;
  g_apfnCreators[214] = &Make<TrigValueQuestStatus>;
  g_apfnCreators[215] = &Make<TrigValueObjectiveStatus>;
  // Id 227 is the value among the transmission ids; 228 to 232 are actions. Asking
  // CreateTriggerAction for 227 gives null.
  g_apfnCreators[227] = &Make<TrigValueTransmissionIsInProgress>;
  // Entity groups.
  g_apfnCreators[121] = &Make<TrigActionSaveEntityGroup>;
  g_apfnCreators[122] = &Make<TrigActionLoadEntityGroup>;
  g_apfnCreators[123] = &Make<TrigActionCopyEntityGroup>;
  // LOADUNIT is filed with the entity groups, while SAVEUNIT, id 156, is set further up. The
  // grouping has no effect on either.
  g_apfnCreators[157] = &Make<TrigActionLoadUnit>;
  // Entity-type switches.
  g_apfnCreators[112] = &Make<TrigActionEntityAvailable>;
  g_apfnCreators[113] = &Make<TrigActionAutoCast>;
  g_apfnCreators[114] = &Make<TrigActionWeapon>;
  g_apfnCreators[115] = &Make<TrigActionResearch>;
  // The values that count and test units.
  g_apfnCreators[50] = &Make<TrigValueNumSelectedUnit>;
  g_apfnCreators[82] = &Make<TrigValueNumEntityTypeInArea>;
  g_apfnCreators[83] = &Make<TrigValueNumEntityCategoryInArea>;
  g_apfnCreators[84] = &Make<TrigValueNumEntityNotCompleted>;
  g_apfnCreators[85] = &Make<TrigValueNumEntityTypeVisibleToPlayer>;
  g_apfnCreators[86] = &Make<TrigValueNumEntityFoggedToPlayer>;
  g_apfnCreators[87] = &Make<TrigValueNumEntityShroudedToPlayer>;
  g_apfnCreators[88] = &Make<TrigValueNumEntityPerformesAction>;
  // Ids 90 and 91 differ by two letters: NUMPRODUCEDENTITYTYPE is 90 and NUMONPRODUCEDENTITYTYPE
  // is 91. Swapped makers would still compile and would pass the kind test, as both are values.
  g_apfnCreators[91] = &Make<TrigValueNumOnProducedEntityType>;
  g_apfnCreators[92] = &Make<TrigValueNumSelectedGroupEntity>;
  g_apfnCreators[93] = &Make<TrigValueNumSelectedSuperGroupEntity>;
  g_apfnCreators[94] = &Make<TrigValueNumItemOnEntitiesInArea>;
  g_apfnCreators[95] = &Make<TrigValueNumEntityGarrisoned>;
  g_apfnCreators[98] = &Make<TrigValueCreateEntityAmount>;
  g_apfnCreators[99] = &Make<TrigValueControlEntityAmount>;
  g_apfnCreators[136] = &Make<TrigValueIsUnitInLocation>;
  // The computer players' set-up, pending lists and tasks.
  g_apfnCreators[159] = &Make<TrigActionAddAIArmyComposition>;
  g_apfnCreators[160] = &Make<TrigActionAddAIDefendLocation>;
  g_apfnCreators[161] = &Make<TrigActionAddAIAttackLocation>;
  // The class carries a 1, its keyword does not: id 162 is ADDAIPATROLLOCATION. The words of 163
  // and 164 do end in 2 and 3.
  g_apfnCreators[162] = &Make<TrigActionAddAIPatrolLocation1>;
  g_apfnCreators[163] = &Make<TrigActionAddAIPatrolLocation2>;
  g_apfnCreators[164] = &Make<TrigActionAddAIPatrolLocation3>;
  g_apfnCreators[165] = &Make<TrigActionAssignCampaignAI1>;
  g_apfnCreators[166] = &Make<TrigActionAssignCampaignAI2>;
  g_apfnCreators[167] = &Make<TrigActionSetAiMilitaryUnitRatio>;
  g_apfnCreators[168] = &Make<TrigActionSetAiMinResearchTime>;
  g_apfnCreators[169] = &Make<TrigActionSetAIAttackParameters>;
  g_apfnCreators[170] = &Make<TrigActionSetAIArmyComposition>;
  g_apfnCreators[171] = &Make<TrigActionMaintainBase>;
  g_apfnCreators[172] = &Make<TrigActionMaintainDefendArmy>;
  g_apfnCreators[173] = &Make<TrigActionMaintainPatrolArmy>;
  g_apfnCreators[174] = &Make<TrigActionMaintainAttackArmy>;
  g_apfnCreators[175] = &Make<TrigActionMaintainProtectArmy>;
  g_apfnCreators[176] = &Make<TrigActionAIBuildEntity>;
  g_apfnCreators[177] = &Make<TrigActionMaintainHeadRoomBase>;
  g_apfnCreators[178] = &Make<TrigActionDestructAITrigger>;
  g_apfnCreators[179] = &Make<TrigActionAISetProtectGroup>;
  // The last id before the first gap. 181 and 182 have neither row nor maker, and the next id in
  // use is 183.
  g_apfnCreators[180] = &Make<TrigActionAISetProtectorGroup>;
  // The local view: camera, selection and sound actions, and the
  // transmission markers.
  g_apfnCreators[51] = &Make<TrigActionSelectUnit>;
  g_apfnCreators[183] = &Make<TrigActionMoveCameraToPosition>;
  g_apfnCreators[184] = &Make<TrigActionMoveCamera>;
  g_apfnCreators[185] = &Make<TrigActionZoomCamera>;
  g_apfnCreators[186] = &Make<TrigActionSetCamera>;
  g_apfnCreators[187] = &Make<TrigActionSetCameraFov>;
  g_apfnCreators[188] = &Make<TrigActionSetCameraIdle>;
  g_apfnCreators[189] = &Make<TrigActionCameraLock>;
  g_apfnCreators[190] = &Make<TrigActionResetCamera>;
  g_apfnCreators[191] = &Make<TrigActionCameraFollowsUnit>;
  g_apfnCreators[192] = &Make<TrigActionCameraFollowsEntity>;
  g_apfnCreators[193] = &Make<TrigActionDisableFollowCamera>;
  // Between the camera ids and these sound ids lie 194 to 197 and 199, which are set further up,
  // and the gap at 198.
  g_apfnCreators[200] = &Make<TrigActionPlaySound>;
  g_apfnCreators[201] = &Make<TrigActionPlaySound3D>;
  g_apfnCreators[202] = &Make<TrigActionPlaySoundFromLocation>;
  g_apfnCreators[203] = &Make<TrigActionPlaySoundFromUnit>;
  g_apfnCreators[204] = &Make<TrigActionPlaySoundFromOffset>;
  g_apfnCreators[205] = &Make<TrigActionStopSound>;
  g_apfnCreators[206] = &Make<TrigActionSetSoundVolume>;
  g_apfnCreators[207] = &Make<TrigActionAttachSound>;
  g_apfnCreators[208] = &Make<TrigActionMoveSound>;
  g_apfnCreators[209] = &Make<TrigActionResumeSound>;
  g_apfnCreators[210] = &Make<TrigActionResetSound>;
  g_apfnCreators[211] = &Make<TrigActionSetChannelVolume>;
  g_apfnCreators[212] = &Make<TrigActionResetChannelVolume>;
  g_apfnCreators[213] = &Make<TrigActionIngameChannelVolume>;
  g_apfnCreators[228] = &Make<TrigActionTransmissionVision>;
  g_apfnCreators[229] = &Make<TrigActionTransmissionSignalFrom>;
  g_apfnCreators[230] = &Make<TrigActionTransmissionHighlight>;
  g_apfnCreators[231] = &Make<TrigActionTransmissionDelay>;
  // The result carries no information about success. It is there so that the call can initialise a
  // variable and thus run before main.
  return true;
}

// Runs InitCreators during the dynamic initialisation of this source file. Until then the flag is
// false, as static storage starts zeroed, and CreateTriggerElement answers null instead of looking
// into an array that is still empty. Code that creates elements from the initialisers of static
// objects elsewhere can therefore get null, since the order between source files is not fixed by
// the language. A maker set through SetTriggerElementCreator before this point is overwritten by
// the fill.
const bool g_bCreatorsReady = InitCreators();

// Table index by id: -1 for ids without a class.
int IndexOf(LONG id) {
  // This test comes first because CreateTriggerElement relies on it before it uses the id as an
  // array index; ids read from saved data can be any number, negative ones included.
  if (id < kFirstTriggerElementId || id > kLastTriggerElementId) return -1;
  if (id == 181 || id == 182 || id == 198) return -1;
  int index = static_cast<int>(id) - kFirstTriggerElementId;
  // Each gap passed pulls the index back by the rows it lacks. With 2 as the first id, 180 gives
  // 178 and 183 gives 181 - 2 = 179, the next row; 199 gives 197 - 2 - 1 = 194 and 232 gives 227.
  // A new gap, or a row put into an old one, needs a change both here and in the test above.
  if (id > 182) index -= 2;
  if (id > 198) index -= 1;
  return index;
}

}  // namespace

// Answers a pointer into the constant table, so it stays valid for the whole run and must not be
// freed. An id out of range or in a gap gives null, which callers have to test. The row describes
// the id as the table has it, even after SetTriggerElementCreator has exchanged or removed the
// maker.
const STriggerElementInfo* GetTriggerElementInfo(LONG id) {
  const int index = IndexOf(id);
  return index < 0 ? nullptr : &kTriggerElements[index];
}

// Finds the type id of a keyword by walking the table from the front, so the first matching row
// wins and a keyword used twice would hide the later row. Case is ignored: "resource" and
// "RESOURCE" both give 54. The result 0 stands for null, an empty text and an unknown word alike;
// it has no row, so the create functions turn it into null.
LONG TriggerKeywordToType(const char* keyword) {
  if (keyword == nullptr || keyword[0] == '\0') return 0;
  // Looks at the first character alone: "12", "-4" and also "3abc" give 2 without a look at the
  // table. A number with a leading "." or "+" does not pass this test and is searched as a
  // keyword.
  if ((keyword[0] >= '0' && keyword[0] <= '9') || keyword[0] == '-') return 2;
  for (const STriggerElementInfo& info : kTriggerElements) {
    // The null test is needed because row 2 has no keyword and strcasecmp must not be given a null
    // pointer. The second keyword is tested in the same way below, as it is null in all rows but
    // that of id 199.
    if (info.pszKeyword != nullptr && strcasecmp(keyword, info.pszKeyword) == 0) return info.iTypeId;
    if (info.pszOtherKeyword != nullptr && strcasecmp(keyword, info.pszOtherKeyword) == 0) return info.iTypeId;
  }
  return 0;
}

// Makes a new element for an id, and the caller owns it. IndexOf serves here as a check only: it
// rejects ids out of range and in the gaps, while the array is read with the id itself. Null comes
// back for such an id, before the makers are filled, when the maker has been set to null, or when
// the maker itself answers null. The element is as its constructor leaves it; its parameters have
// yet to be parsed or read.
TriggerElement* CreateTriggerElement(LONG id) {
  if (IndexOf(id) < 0 || !g_bCreatorsReady) return nullptr;
  // Copied once, so the pointer that is tested is the one that is called.
  const PFN_TRIGGERELEMENTCREATE creator = g_apfnCreators[id];
  return creator != nullptr ? creator() : nullptr;
}

// Accepts either kind, so the caller must ask IsValue before treating the result as an action or a
// value. An unknown word becomes id 0 and then null, and a number such as "7" gives a number
// element, whose value still has to come from ParseParams.
TriggerElement* CreateTriggerElementFromKeyword(const char* keyword) {
  return CreateTriggerElement(TriggerKeywordToType(keyword));
}

// Makes an element and hands it out only when it is an action. The kind is asked of the object,
// not read from the table, so the test also holds for a maker put in by SetTriggerElementCreator.
// For id 2 a number element is built, found to be a value, deleted, and null is returned; the
// caller cannot tell this from an unknown id.
ActionLine* CreateTriggerAction(LONG id) {
  TriggerElement* element = CreateTriggerElement(id);
  if (element == nullptr) return nullptr;
  if (element->IsValue()) {
    // The object has no other owner at this point, so it would leak if it were not deleted before
    // null is returned.
    delete element;
    return nullptr;
  }
  // The cast is unchecked and rests on IsValue: ActionLine and ValueLine each declare it final,
  // with false and true. A class derived directly from TriggerElement that answered false would
  // break this assumption, so new actions must derive from ActionLine.
  return static_cast<ActionLine*>(element);
}

// The counterpart of CreateTriggerAction for operands. ParseTriggerExpression calls it with the id
// of each token's first word, so an action keyword inside an expression, such as KILLENTITY, is
// built, deleted and answered with null, and the parser leaves that item out. The element returned
// belongs to the caller until it is appended to an expression, whose Clear deletes its items.
ValueLine* CreateTriggerValue(LONG id) {
  TriggerElement* element = CreateTriggerElement(id);
  if (element == nullptr) return nullptr;
  if (!element->IsValue()) {
    delete element;
    return nullptr;
  }
  // Valid because an element that answers true from IsValue derives from ValueLine, the class that
  // fixes that answer; a new value class must keep to this.
  return static_cast<ValueLine*>(element);
}

// Replaces the maker of one id and answers the one that stood there, so that a caller can put it
// back afterwards. Null as the new maker switches the id off: CreateTriggerElement then answers
// null for it, while the keyword lookup and the table row stay as they are. Elements made earlier
// are not affected. The array is shared by the whole program and is changed without a lock, so
// exchanges must not run beside creation on another thread.
PFN_TRIGGERELEMENTCREATE SetTriggerElementCreator(LONG id, PFN_TRIGGERELEMENTCREATE creator) {
  // Checks the range alone, to keep the write inside the array. A maker can thus be stored for the
  // gap ids 181, 182 and 198, but CreateTriggerElement does not reach it, because IndexOf rejects
  // these ids first. Null is also the answer for a valid id that had no maker, so it does not
  // prove that the call was refused.
  if (id < kFirstTriggerElementId || id > kLastTriggerElementId) return nullptr;
  const PFN_TRIGGERELEMENTCREATE previous = g_apfnCreators[id];
  g_apfnCreators[id] = creator;
  return previous;
}
