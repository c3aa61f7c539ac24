// The action-element factory and its table of element identifiers.
#include "gamedata/actions/ActionFactory.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "core/objects/VirtualStruct.h"
#include "gamedata/actions/ActionDefinition.h"

namespace {

// Every element identifier of the definitions: its parameters in child
// order, what it builds and the classes it builds it from. Sorted by
// identifier; identifiers missing here build nothing.
constexpr SActionElementInfo s_aElementInfos[] = {
    {10001, "RF", kActionResultElements, "_TAE_StandardHpModify", "", 0, false},
    {10002, "RFFFII", kActionResultElements, "_TAE_StandardHpModify", "", 0, false},
    {10003, "F", kActionResultElements, "CSpellAction_ManaChange", "", 0, false},
    {10004, "F", kActionResultElements, "CSpellAction_ManaChange", "", 0, true},
    {10005, "F", kActionResultElements, "CSpellAction_ManaCheck", "", 0, false},
    {10007, "", kActionResultElements, "_TAE_Action_EntityFireRain", "", 0, false},
    {10011, "", kActionResultElements, "_TAE_ManaWortexRay1", "", 0, false},
    {10012, "", kActionResultElements, "_TAE_ECall_BuilderImpSummonAction", "", 0, false},
    {10013, "EFFI", kActionResultElements, "_TAE_MPCall_ExecECallActionInArea", "", 0, false},
    {10014, "RIII", kActionResultElements, "_TAE_StItem_VsItem _TAE_pPlayerByIx _TAE_StpItem_VsItem _TAE_CC_Value_Direct", "_VWORD", 0, false},
    {10015, "RE", kActionResultElements, "_TAE_ECall_ERA_OnAPEByT", "", 0, false},
    {10016, "RIEII", kActionResultElements, "_TAE_StItem_VsItem _TAE_StItem_Static _TAE_pEntityTypeByPIxTIx _TAE_ExecAction_ECall", "_VDWORD _VBYTE", 0, false},
    {10017, "IIFFF", kActionResultNone, "", "", 0, false},
    {10018, "IIFFF", kActionResultNone, "", "", 0, false},
    {10019, "RR", kActionResultElements, "_TAE_StItem_Static _TAE_ECall_MProduceIx", "_VWORD", 0, false},
    {10020, "RR", kActionResultElements, "_TAE_StItem_Static _TAE_ETCall_MProduceShellIx", "_VWORD", 0, false},
    {10030, "FFI", kActionResultElements, "_TAE_OgreBummHit", "", 0, false},
    {10031, "I", kActionResultElements, "_TAE_EntityTriggerNumByTypePresentOnEntity", "", 0, false},
    {10032, "", kActionResultElements, "_TAE_ECall_SetMineTrap1", "", 0, false},
    {10033, "", kActionResultElements, "_TAE_MineTrap1Action", "", 0, false},
    {10034, "R", kActionResultElements, "_TAE_ECall_MorphToType", "", 0, false},
    {10035, "RIF", kActionResultElements, "_TAE_StItem_VsItem _TAE_StpItem_VsItem _TAE_Operate_Value_Direct", "_VFLOAT", 0, false},
    {10036, "II", kActionResultNone, "", "", 0, false},
    {10037, "II", kActionResultNone, "", "", 0, false},
    {10038, "", kActionResultElements, "_TAE_KillEntity", "", 0, false},
    {10039, "", kActionResultElements, "_TAE_EradicateEntity", "", 0, false},
    {10043, "F", kActionResultElements, "CSpellAction_HpChange", "", 0, false},
    {10044, "RF", kActionResultElements, "_TAE_StandardHpModify", "", 0, false},
    {10045, "R", kActionResultElements, "_TAE_StItem_Static _TAE_Action_CreateEntity", "_VDWORD", 0, false},
    {10046, "", kActionResultElements, "_TAE_Action_Teleport", "", 0, false},
    {10047, "FFFRI", kActionResultElements, "CSpellAction_Resurrect CSpellResurrection CSpellEntity", "", 0, false},
    {10049, "RIF", kActionResultNone, "", "", 0, false},
    {10050, "", kActionResultElements, "CToggleSpellAction_DamageResistance", "", 0, false},
    {10051, "RFFFIII", kActionResultNone, "", "", 0, false},
    {10052, "EFFIII", kActionResultElements, "_TAE_MPCall_ExecECallActionInArea", "", 0, false},
    {10054, "", kActionResultElements, "CResearch_IncreaseUpgradeLevel", "", 0, false},
    {10055, "", kActionResultElements, "_TAE_Bless", "", 0, false},
    {10056, "EFFI", kActionResultElements, "_TAE_MPCall_ExecECallActionInArea", "", 0, false},
    {10058, "", kActionResultEmptyChain, "", "", 0, false},
    {10059, "RRR", kActionResultElements, "_TAE_StItem_Static _TAE_ECall_MProduceIx _TAE_ECall_ERA_OnAPEByT _TAE_ETCall_MProduceShellIx _TAE_StItem_VsItem _TAE_pEntityTypeByPIxTIx _TAE_ExecAction_ECall", "_VWORD _VDWORD _VBYTE", 0, false},
    {10060, "", kActionResultNone, "", "", 0, false},
    {10061, "", kActionResultElements, "_TAE_EarthQuake _TAE_StandardHpModify", "", 0, false},
    {10062, "", kActionResultNone, "", "", 0, false},
    {10063, "EEI", kActionResultElements, "_TAE_CompareCondition", "", 0, false},
    {10064, "EE", kActionResultElements, "_TAE_CompareCondition", "", 10, false},
    {10065, "EE", kActionResultElements, "_TAE_CompareCondition", "", 11, false},
    {10066, "RI", kActionResultElements, "_TAE_StItem_VsItem _TAE_pPlayerByIx _TAE_StpItem_VsItem _TAE_CC_Value_Direct", "_VWORD", 0, false},
    {10067, "R", kActionResultElements, "CConditionHasEntity", "", 0, false},
    {10068, "R", kActionResultElements, "CConditionIsResearched", "", 0, false},
    {10069, "R", kActionResultElements, "CConditionNotUnderResearch", "", 0, false},
    {10070, "RRRE", kActionResultElements, "CResearch_StandardFinish _TAE_StItem_Static _TAE_ECall_MProduceIx _TAE_ECall_ERA_OnAPEByT _TAE_ETCall_MProduceShellIx _TAE_StItem_VsItem _TAE_pEntityTypeByPIxTIx _TAE_ExecAction_ECall", "_VWORD _VDWORD _VBYTE", 0, false},
    {10071, "RIFFI", kActionResultElements, "CResearch_ModifyWeaponStandardDamage _TAE_ECall_ERA_OnAPEByT CResearch_IncreaseUpgradeLevel _TAE_StItem_VsItem _TAE_StItem_Static _TAE_pEntityTypeByPIxTIx _TAE_ExecAction_ECall", "_VDWORD _VBYTE", 0, false},
    {10072, "RII", kActionResultElements, "CResearch_ModifyWeaponStandardDamage _TAE_ECall_ERA_OnAPEByT _TAE_StItem_VsItem _TAE_StItem_Static _TAE_pEntityTypeByPIxTIx _TAE_ExecAction_ECall", "_VDWORD _VBYTE", 0, false},
    {10073, "RFFI", kActionResultElements, "CResearch_ModifyWeaponStandardDamage _TAE_ECall_ERA_OnAPEByT CResearch_IncreaseUpgradeLevel _TAE_StItem_VsItem _TAE_StItem_Static _TAE_pEntityTypeByPIxTIx _TAE_ExecAction_ECall", "_VDWORD _VBYTE", 0, false},
    {10074, "RI", kActionResultElements, "CResearch_ModifyWeaponStandardDamage _TAE_ECall_ERA_OnAPEByT _TAE_StItem_VsItem _TAE_StItem_Static _TAE_pEntityTypeByPIxTIx _TAE_ExecAction_ECall", "_VDWORD _VBYTE", 0, false},
    {10075, "RFI", kActionResultElements, "_TAE_StItem_VsItem _TAE_StpItem_VsItem _TAE_Operate_Value_Direct _TAE_StItem_Static _TAE_pEntityTypeByPIxTIx _TAE_ExecAction_ECall CResearch_IncreaseUpgradeLevel", "_VFLOAT _VDWORD _VBYTE", 0, false},
    {10076, "RRF", kActionResultElements, "_TAE_StItem_VsItem _TAE_StpItem_VsItem _TAE_Operate_Value_Direct _TAE_StItem_Static _TAE_pEntityTypeByPIxTIx _TAE_ExecAction_ECall", "_VFLOAT _VDWORD _VBYTE", 0, false},
    {10077, "I", kActionResultElements, "_ECall_ActivateWeapon", "", 0, false},
    {10078, "I", kActionResultElements, "_ETCall_ActivateWeapon", "", 0, false},
    {10079, "RI", kActionResultElements, "CResearch_ActivateWeapon", "", 0, false},
    {10080, "F", kActionResultElements, "_TAE_Prayer", "", 0, false},
    {10081, "FI", kActionResultNone, "", "", 0, false},
    {10082, "FI", kActionResultNone, "", "", 0, false},
    {10083, "I", kActionResultNone, "", "", 0, false},
    {10084, "", kActionResultElements, "_TAE_UpgradePeasantHouses", "", 0, false},
    {10085, "", kActionResultElements, "_TAE_Fortify", "", 0, false},
    {10086, "", kActionResultElements, "_TAE_Sail", "", 0, false},
    {10087, "", kActionResultElements, "_TAE_RocLighterArmour", "", 0, false},
    {10088, "RFFFFFFI", kActionResultElements, "_TAE_StandardHpModify CSpellEntity", "", 0, false},
    {10089, "RFFFFFFI", kActionResultElements, "_TAE_StandardHpModify _TAE_MPCall_ExecECallActionInArea", "", 0, false},
    {10090, "RIFFFFI", kActionResultElements, "CResearch_ModifyWeaponStandardDamage CResearch_IncreaseUpgradeLevel", "", 0, false},
    {10091, "RIF", kActionResultElements, "CSpell_SummonEntity", "", 0, false},
    {10092, "FFFFR", kActionResultNone, "", "", 0, false},
    {10093, "FFFFR", kActionResultElements, "_TAE_AncientTempest CSpellEntity _TAE_StandardHpModify", "", 0, false},
    {10094, "FFFFR", kActionResultNone, "", "", 0, false},
    {10095, "FFFFR", kActionResultNone, "", "", 0, false},
    {10096, "FFFR", kActionResultNone, "", "", 0, false},
    {10097, "FFFR", kActionResultElements, "CSpell_ProtectionShield_Action", "", 0, false},
    {10098, "R", kActionResultElements, "CSpell_SettleItem", "", 0, false},
    {10099, "IIFREI", kActionResultElements, "CSpellEntity", "", 0, false},
    {10100, "R", kActionResultElements, "CSpellHolder", "", 0, false},
    {10101, "RFEFR", kActionResultElements, "CSpell_Sacrifice CSpellEntity", "", 0, false},
    {10102, "RIR", kActionResultElements, "CSpell_ExtSettleItem", "", 0, false},
    {10103, "RE", kActionResultElements, "CSpell_SpellAura", "", 0, false},
    {10104, "F", kActionResultElements, "CSpellAction_Scavenge CSpellEntity", "", 0, false},
    {10105, "RRRF", kActionResultElements, "CSpellRaiseSkeleton CSpellEntity", "", 0, false},
    {10106, "RFFFERII", kActionResultElements, "CSpellOgreBumm", "", 0, false},
    {10107, "RFFT", kActionResultElements, "CSpellGuardianRune", "", 0, false},
    {10108, "IIFREII", kActionResultElements, "CSpellEntity", "", 0, false},
    {10109, "R", kActionResultElements, "CSpell_SettleItem", "", 0, false},
    {10110, "RRR", kActionResultElements, "CSpellHolder", "", 0, false},
    {10111, "FREI", kActionResultElements, "CSpellGasForm CSpellEntity", "", 0, false},
    {10112, "FFFFFFFR", kActionResultElements, "CSpellMeteorShower", "", 0, false},
    {10113, "IIIIFFRE", kActionResultElements, "CSpellEntity", "", 0, false},
    {10114, "T", kActionResultElements, "CSpell_SettleEffect", "", 0, false},
    {10115, "RII", kActionResultElements, "CSpell_SettleItem", "", 0, false},
    {10116, "R", kActionResultElements, "CSpell_ExtSettleItem", "", 0, false},
    {10200, "RFF", kActionResultElements, "CSpellAction_Resurrect", "", 0, false},
    {10201, "", kActionResultElements, "CSpellAction_MultiCaster", "", 0, false},
    {10202, "", kActionResultEmptyChain, "", "", 0, false},
    {10203, "F", kActionResultElements, "CSpellAction_Scavenge", "", 0, false},
    {10204, "FFF", kActionResultElements, "CSpellAction_AddResource", "", 0, false},
    {10205, "", kActionResultEmptyChain, "", "", 0, false},
    {10206, "T", kActionResultElements, "CSpellAction_Enchant CSpellAction_AntiMagic", "", 0, false},
    {10207, "", kActionResultElements, "CSpellAction_Enchant", "", 0, false},
    {10208, "RRR", kActionResultElements, "CSpellAction_Infest", "", 0, false},
    {10209, "IIITTTT", kActionResultElements, "CSpellAction_WormDig", "", 0, false},
    {10211, "R", kActionResultElements, "CSpellAction_ToggleStoneForm", "", 0, false},
    {10212, "RRI", kActionResultElements, "CSpellAction_CorrosiveBreath", "", 0, false},
    {10213, "RFT", kActionResultElements, "CSpellAction_CurseTree", "", 0, false},
    {10214, "RRITT", kActionResultElements, "CSpellAction_ShapeShift", "", 0, false},
    {10215, "R", kActionResultElements, "CSpellAction_ClientShapeShiftBack", "", 0, false},
    {10216, "F", kActionResultElements, "CSpellAction_Demolition", "", 0, false},
    {10217, "RRI", kActionResultElements, "CSpellAction_ShapeShift", "", 0, false},
    {10218, "R", kActionResultElements, "CSpellAction_Grasp", "", 0, false},
    {10220, "IIRR", kActionResultElements, "CSpellAction_IncreaseBlade", "", 0, false},
    {10221, "IF", kActionResultElements, "CSpellAction_SpellSteal", "", 0, false},
    {10223, "F", kActionResultElements, "CSpellAction_DieOnTouch", "", 0, false},
    {10224, "FFF", kActionResultElements, "CSpellAction_GiveResource", "", 0, false},
    {10225, "", kActionResultElements, "CSpellAction_Landing", "", 0, false},
    {10226, "FF", kActionResultElements, "CSpellAction_BoulderRoll", "", 0, false},
    {10227, "RR", kActionResultElements, "CSpellAction_VerticalSight", "", 0, false},
    {10228, "ER", kActionResultElements, "CSpellAction_BoroGoblin", "", 0, false},
    {10229, "RR", kActionResultElements, "CToggleSpellAction_AddHp CSpellAction_BoroGoblinForm", "", 0, false},
    {10230, "RR", kActionResultElements, "CSpellAction_BrutalTempest", "", 0, false},
    {10231, "IRI", kActionResultElements, "CSpellAction_PickUpBlade", "", 0, false},
    {10232, "I", kActionResultElements, "CSpellAction_LaunchSuperWeapon", "", 0, false},
    {10233, "EEE", kActionResultElements, "CSpellAction_TargetMapDepend", "", 0, false},
    {10234, "FI", kActionResultElements, "CSpellAction_PercentDamage", "", 0, false},
    {10235, "RI", kActionResultElements, "CSpellAction_BeaconDimensionGate", "", 0, false},
    {10236, "RI", kActionResultElements, "CSpellAction_AttackMe", "", 0, false},
    {10237, "", kActionResultElements, "CSpellAction_Kill", "", 0, false},
    {10238, "", kActionResultElements, "CSpellAction_Kill", "", 0, false},
    {10239, "EE", kActionResultElements, "CSpellAction_ConditionExecute", "", 0, false},
    {10300, "FF", kActionResultElements, "CToggleSpellAction_DamageModify", "", 0, false},
    {10301, "FF", kActionResultElements, "CToggleSpellAction_DamageResistance", "", 0, false},
    {10302, "RFF", kActionResultElements, "CToggleSpellAction_DamageModify", "", 0, false},
    {10303, "RFF", kActionResultElements, "CToggleSpellAction_DamageResistance", "", 0, false},
    {10304, "FF", kActionResultElements, "CToggleSpellAction_HitPoint", "", 0, false},
    {10305, "F", kActionResultElements, "CToggleSpellAction_AttackSpeed", "", 0, false},
    {10306, "F", kActionResultElements, "CToggleSpellAction_MoveSpeed", "", 0, false},
    {10307, "F", kActionResultElements, "CToggleSpellAction_SightRange", "", 0, false},
    {10308, "", kActionResultElements, "CToggleSpellAction_KillCarrier", "", 0, false},
    {10309, "I", kActionResultElements, "CToggleSpellAction_MoveTerrain", "", 0, false},
    {10310, "RI", kActionResultElements, "CToggleSpellAction_SettleItem", "", 0, false},
    {10311, "", kActionResultElements, "CToggleSpellAction_EntityModifier", "", 0, false},
    {10312, "", kActionResultElements, "CToggleSpellAction_EntityModifier", "", 0, false},
    {10313, "", kActionResultElements, "CToggleSpellAction_AttackModifier", "", 0, false},
    {10315, "", kActionResultElements, "CToggleSpellAction_EntityModifier", "", 0, false},
    {10316, "", kActionResultElements, "CToggleSpellAction_ShareEntityVision", "", 0, false},
    {10317, "R", kActionResultElements, "CSpellAction_ShapeShiftBack", "", 0, false},
    {10318, "R", kActionResultElements, "CToggleSpellAction_DamageResistance", "", 0, false},
    {10319, "", kActionResultElements, "CToggleSpellAction_DamageResistance", "", 0, false},
    {10320, "RIFI", kActionResultElements, "CToggleSpellAction_Heal", "", 0, false},
    {10321, "", kActionResultElements, "CToggleSpellAction_Grasped", "", 0, false},
    {10322, "I", kActionResultElements, "CToggleSpellAction_Invisibility", "", 0, false},
    {10323, "", kActionResultElements, "CToggleSpellAction_Detector", "", 0, false},
    {10324, "FF", kActionResultElements, "CToggleSpellAction_DamageResistance", "", 0, false},
    {10325, "R", kActionResultElements, "CToggleSpellAction_SettleItem CToggleSpellAction_AttackModifier", "", 0, false},
    {10326, "FF", kActionResultElements, "CToggleSpellAction_DamageResistance", "", 0, false},
    {10327, "I", kActionResultElements, "CToggleSpellAction_RemoveItemOn", "", 0, false},
    {10328, "I", kActionResultElements, "CToggleSpellAction_EntityModifier", "", 0, false},
    {10329, "FF", kActionResultElements, "CToggleSpellAction_TrapDoorDeath", "", 0, false},
    {10330, "", kActionResultElements, "CToggleSpellAction_BoroGoblined", "", 0, false},
    {10331, "", kActionResultElements, "CToggleSpellAction_EntityModifier", "", 0, false},
    {10332, "IFRTTTT", kActionResultElements, "CToggleSpellAction_MentalStrike", "", 0, false},
    {10333, "E", kActionResultElements, "CToggleSpellAction_AddActionToAttack", "", 0, false},
    {10334, "", kActionResultElements, "CToggleSpellAction CToggleSpellAction_DEMAmulett", "", 0, false},
    {10335, "F", kActionResultElements, "CToggleSpellAction_AddHp", "", 0, false},
    {10336, "F", kActionResultElements, "CToggleSpellAction_AddMana", "", 0, false},
    {11000, "R", kActionResultElements, "CEntityType_SettleItem", "", 0, false},
    {11001, "RIIE", kActionResultElements, "CEntityType_SettleItem", "", 0, false},
    {11002, "III", kActionResultElements, "CEntityType_SetBlade", "", 0, false},
    {12000, "RFFRRTT", kActionResultElements, "CSpellDarkElfCurseAttack", "", 0, false},
    {12001, "RFFTT", kActionResultElements, "CSpellManaBurn CSpellEntity", "", 0, false},
    {12002, "RR", kActionResultElements, "CSpellDimensionGate", "", 0, false},
    {20000, "FF", kActionResultElements, "CResearch_ModifyBuildingHP", "", 0, false},
    {20001, "RF", kActionResultElements, "CResearch_ModifyMoveSpeed _TAE_ECall_ERA_OnAPEByT _TAE_StItem_VsItem _TAE_StItem_Static _TAE_pEntityTypeByPIxTIx _TAE_ExecAction_ECall", "_VDWORD _VBYTE", 0, false},
    {20002, "RF", kActionResultElements, "CResearch_ModifyGarrisonNumber", "", 0, false},
    {20003, "RF", kActionResultElements, "CResearch_ModifySightRange _TAE_ECall_ERA_OnAPEByT _TAE_StItem_VsItem _TAE_StItem_Static _TAE_pEntityTypeByPIxTIx _TAE_ExecAction_ECall", "_VDWORD _VBYTE", 0, false},
    {20004, "R", kActionResultElements, "CResearch_GarrisonerCanShot", "", 0, false},
    {20005, "RF", kActionResultElements, "CResearch_ModifySpellManaCost", "", 0, false},
    {20006, "RRFF", kActionResultElements, "CResearch_DamageModifier _TAE_ECall_ERA_OnAPEByT _TAE_StItem_VsItem _TAE_StItem_Static _TAE_pEntityTypeByPIxTIx _TAE_ExecAction_ECall", "_VDWORD _VBYTE", 0, false},
    {20007, "RIRE", kActionResultElements, "CResearch_FireArrow", "", 0, false},
    {20008, "F", kActionResultElements, "CResearch_ModifyMaxMana", "", 0, false},
    {20009, "RFFF", kActionResultElements, "CResearch_ModifyMaxMana", "", 0, false},
    {20010, "RFFR", kActionResultElements, "CResearch_ModifyManaRegenerate", "", 0, false},
    {20011, "RFF", kActionResultElements, "CResearch_ManaCostReduction", "", 0, false},
    {20012, "RIF", kActionResultElements, "CResearch_ModifyWeaponStandardDamage _TAE_StItem_VsItem _TAE_StItem_Static _TAE_pEntityTypeByPIxTIx _TAE_ExecAction_ECall", "_VDWORD _VBYTE", 0, false},
    {20013, "RII", kActionResultElements, "CResearch_ModifyHeadroom", "", 0, false},
    {20014, "RR", kActionResultElements, "CResearch_SettleItem", "", 0, false},
    {20015, "RII", kActionResultElements, "CResearch_IncreaseWeaponBullet", "", 0, false},
    {20016, "RFF", kActionResultElements, "CResearch_ModifyMaxHp", "", 0, false},
    {20017, "RFF", kActionResultElements, "_TAE_StItem_VsItem _TAE_StpItem_VsItem _TAE_Operate_Value_Direct _TAE_StItem_Static _TAE_pEntityTypeByPIxTIx _TAE_ExecAction_ECall", "_VFLOAT _VDWORD _VBYTE", 0, false},
    {20018, "RI", kActionResultElements, "CResearch_Teamwork", "", 0, false},
    {20019, "RRRIIIIIIRI", kActionResultElements, "CResearch_ActivateWeapon", "", 0, false},
    {20020, "R", kActionResultElements, "CResearch_IncreaseUpgradeLevel", "", 0, false},
    {20021, "R", kActionResultElements, "CResearch_IncreaseUpgradeLevel", "", 0, false},
    {20022, "RFF", kActionResultElements, "CResearch_Fortify", "", 0, false},
    {20023, "RE", kActionResultElements, "CResearch_AddActionToItem", "", 0, false},
    {20024, "RR", kActionResultElements, "CResearch_MorphType", "", 0, false},
    {21000, "R", kActionResultElements, "CConditionNotUnderProduce", "", 0, false},
    {21001, "R", kActionResultElements, "CConditionNotUnderResearch", "", 0, false},
    {21002, "R", kActionResultElements, "CConditionIsResearched", "", 0, false},
    {21003, "RI", kActionResultElements, "CConditionNumResearched", "", 0, false},
    {21004, "", kActionResultElements, "CConditionWarriorBlade", "", 0, false},
    {21005, "", kActionResultElements, "CConditionCallerOnTrutyi", "", 0, false},
    {21006, "I", kActionResultElements, "CCondition_Brutaltempest", "", 0, false},
    {21007, "R", kActionResultElements, "CCondition_ItemOnCaller", "", 0, false},
    {21008, "I", kActionResultElements, "CCondition_SuperWeapon", "", 0, false},
    {21009, "E", kActionResultElements, "CCondition_Not", "", 0, false},
    {21010, "R", kActionResultElements, "CConditionHasEntity", "", 0, false},
    {21011, "R", kActionResultElements, "CConditionHasEntity", "", 0, false},
    {21012, "", kActionResultElements, "CSpellAction_HasMaxMana", "", 0, false},
    {30000, "RFT", kActionResultNone, "", "", 0, false},
    {30001, "RFR", kActionResultElements, "_TAE_StandardHpModify", "", 0, false},
    {30002, "RFR", kActionResultElements, "_TAE_StandardHpModify", "", 0, false},
    {30003, "RRRR", kActionResultElements, "CSpellWorkerToWarrior CSpellEntity", "", 0, false},
};

// Row count shared by the table and the creator array below. It is also the bound of the binary
// search and of GetActionElementInfo, so a new table row needs no other number changed.
constexpr int kElementInfoCount = static_cast<int>(std::size(s_aElementInfos));

// Runs at compile time only, for the assertion below. FindInfoIndex does a binary search, and a
// row out of order could be missed by it without any error at run time.
constexpr bool TableIsSorted() {
  for (int i = 1; i < kElementInfoCount; ++i) {
    // Equal neighbours fail too: the search stops at the first of two equal identifiers, so the
    // second row and its creator slot could not be reached.
    if (s_aElementInfos[i - 1].iId >= s_aElementInfos[i].iId) return false;
  }
  return true;
}
static_assert(TableIsSorted(), "element identifiers must be sorted and unique");

// Runs parallel to s_aElementInfos: slot i holds the creator of row i, and null means that
// CreatePlain builds the row. The array is zeroed before any dynamic initialization, so creators
// may already be registered from the constructors of static objects.
PFN_ACTIONCREATOR s_apfnCreators[kElementInfoCount] = {};

// The identifiers that yield their element itself: the creator's chain of
// one element is taken apart, so that a parent chain holds the element
// directly.
constexpr int s_aiUnwrappedIds[] = {10200, 10229, 10233, 10234, 10302, 10303, 10304, 10305, 10306, 10307,
                                    10308, 10309, 10310, 10311, 10312, 10313, 10315, 10316, 10321, 10322,
                                    10323, 10325, 10327, 10328, 10329, 10330, 10331, 10333, 10334, 10335,
                                    10336};

// A linear search, so the list above does not depend on its order. The answer concerns the
// identifier alone; whether a creator is registered for it is tested by CreateActionElement.
bool YieldsElementItself(int iId) {
  return std::find(std::begin(s_aiUnwrappedIds), std::end(s_aiUnwrappedIds), iId) != std::end(s_aiUnwrappedIds);
}

// The one element of a plain chain (kind 0) taken out of it; the chain is
// deleted. Any other chain stays as it is.
_TgActElement* UnwrapSingle(_TgActionChain* chain) {
  if (chain == nullptr || chain->GetCount() != 1 || chain->dwChainKind != 0) return chain;
  _TgActElement* element = chain->GetElementAt(0);
  // The element has to leave the chain before the chain is deleted, because a chain owns its
  // elements and deletes them with itself. From here on the caller owns the element.
  chain->m_Elements.Remove(element);
  chain->Delete();
  return element;
}

// Answers the row of an identifier, which is also its slot in s_apfnCreators, or -1 when the table
// has no such row.
int FindInfoIndex(int iId) {
  const SActionElementInfo* end = s_aElementInfos + kElementInfoCount;
  // Finds the first row whose identifier is not below iId. For 10007 that is row 5; for 10006,
  // which has no row, it is row 5 as well, and the comparison that follows turns this into -1.
  const SActionElementInfo* found = std::lower_bound(
      s_aElementInfos, end, iId, [](const SActionElementInfo& info, int id) { return info.iId < id; });
  // The end test has to come first: for an identifier above the last one, 30003, the search
  // answers the end of the table, which must not be read.
  if (found == end || found->iId != iId) return -1;
  return static_cast<int>(found - s_aElementInfos);
}

// The cast matters for characters above 127: where char is signed they are negative, and isspace
// is undefined for negative values other than EOF.
bool IsFactorySpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Digits after an optional sign, saturating at the 64-bit range; the value
// is negated for a minus sign.
std::uint64_t ParseMagnitude(const char*& pos, const char* end, bool& negative, bool& any) {
  // The value returned is the bare magnitude; the sign is only reported in negative, and the
  // callers apply it within their own range. White space is not skipped here, so they do that
  // first.
  negative = false;
  any = false;
  // A sign is consumed even when no digit follows. The callers notice this by any being false and
  // then do not use the moved position.
  if (pos < end && (*pos == '+' || *pos == '-')) {
    negative = *pos == '-';
    ++pos;
  }
  std::uint64_t value = 0;
  while (pos < end && *pos >= '0' && *pos <= '9') {
    const unsigned digit = static_cast<unsigned>(*pos - '0');
    // The test is made before multiplying, so the product cannot wrap. With 1844674407370955161
    // read so far, a digit 5 still fits and gives exactly UINT64_MAX, while a digit 6 saturates.
    // Once saturated, the value stays there, but the remaining digits are still consumed.
    value = value > (UINT64_MAX - digit) / 10 ? UINT64_MAX : value * 10 + digit;
    any = true;
    ++pos;
  }
  return value;
}

// An unsigned number as a reference scan reads it: a minus sign negates it
// modulo 2^32, values above the range become 0xFFFFFFFF.
bool ParseUnsigned(const char*& pos, const char* end, DWORD& value) {
  // Kept so that a failed scan leaves pos where it was, before the white space and any sign. In
  // that case value is not written either.
  const char* start = pos;
  while (pos < end && IsFactorySpace(*pos)) ++pos;
  bool negative = false;
  bool any = false;
  std::uint64_t magnitude = ParseMagnitude(pos, end, negative, any);
  if (!any) {
    pos = start;
    return false;
  }
  // The magnitude is limited to 32 bits first: a plain cast would keep the low bits, and
  // 4294967297 would become 1 instead of 0xFFFFFFFF.
  if (magnitude > 0xFFFFFFFFull) magnitude = 0xFFFFFFFFull;
  // The subtraction is done in unsigned 64-bit arithmetic, where wrapping is defined, and the cast
  // keeps the low half: "-5" gives 0xFFFFFFFB.
  value = static_cast<DWORD>(negative ? 0u - magnitude : magnitude);
  return true;
}

// Puts the element, its position in the definition and the parameter number in front of the
// reason. Since it does not return, WordOf may end with a call to it and needs no value after
// that.
[[noreturn]] void ThrowParamError(const ActionTreeNode* node, int index, const char* problem) {
  // Indices count from 0 in the code but from 1 in the message, so index 0 is reported as
  // parameter 1.
  ThrowActionDefinitionError("element %d at character %d: parameter %d: %s", node->iId, node->iPosition,
                             index + 1, problem);
}

// The word that child stands for: its own text, or the empty word of a node
// that was not built.
const char* WordOf(const ActionTreeNode* node, int index) {
  // The text returned belongs to the child node and is not copied, so it may be used only while
  // the tree stands. The index must be below the child count, which ConvertParams checks before
  // its loop.
  const ActionTreeNode* child = node->Children[index];
  if (child->bWord) return child->szText;
  // An empty word is no error for numbers and references: they convert to 0 and to no reference.
  if (!child->bBuilt) return "";
  ThrowParamError(node, index, "an element where a word is needed");
}

// Fills params with one entry for each letter of the row's pszParams, in child order. When it
// throws part of the way, the entries added so far stay in params, whose destructor then deletes
// the elements already moved into it.
void ConvertParams(ActionTreeNode* node, const SActionElementInfo& info, CActionParamList& params) {
  const int needed = static_cast<int>(std::strlen(info.pszParams));
  // Children beyond the needed ones are ignored: a 10003 element ("F") with two children converts
  // the first and does not look at the second. Too few are an error, which also keeps every index
  // of the loop within the children.
  if (node->Children.GetCount() < needed) {
    ThrowActionDefinitionError("element %d at character %d needs %d parameters but has %d", node->iId,
                               node->iPosition, needed, node->Children.GetCount());
  }
  for (int i = 0; i < needed; ++i) {
    switch (info.pszParams[i]) {
      case kActionParamFloat:
        // Text that is not a number gives 0 and raises no error; only an element in place of a
        // word does, through WordOf.
        params.AddFloat(ActionParseFloat(WordOf(node, i)));
        break;
      case kActionParamInteger: {
        const char* word = WordOf(node, i);
        // No end position is asked for, so whatever follows the digits is dropped: "12abc" gives
        // 12, and a word without digits gives 0.
        params.AddInteger(ActionParseInteger(word, word + std::strlen(word), nullptr));
        break;
      }
      case kActionParamReference:
        // Unlike a text parameter, a malformed reference does not throw; it converts to (0, 0), or
        // to the part that could be read.
        params.AddReference(ActionParseReference(WordOf(node, i)));
        break;
      case kActionParamText: {
        const char* word = WordOf(node, i);
        // The text constructor knows only the word and throws the bare reason. Catching it here
        // adds which element and which parameter the word belongs to.
        try {
          params.AddText(SActionTextParam(word, static_cast<int>(std::strlen(word))));
        } catch (CActionDefinitionException& error) {
          ThrowParamError(node, i, error.text);
        }
        break;
      }
      // Element parameters ('E') are handled here, and so would be any letter without a case of
      // its own. A new parameter kind therefore needs its case above, or its word would be
      // rejected as a missing element.
      default: {
        ActionTreeNode* child = node->Children[i];
        // The child must be a node, not a word. A node that produced no object passes and is kept
        // as a null element, so the positions of the later parameters do not shift.
        if (child->bWord) ThrowParamError(node, i, "a word where an element is needed");
        // A node that was not built (9999 or below) stands for no element.
        params.AddElement(child->pObject);
        // The list owns the element now. Clearing the node's pointer leaves a single owner;
        // otherwise the node and the list would both refer to an object that the list deletes.
        child->pObject = nullptr;
        break;
      }
    }
  }
}

// The build of an identifier without its classes.
_TgActionChain* CreatePlain(const SActionElementInfo& info, CActionParamList& params) {
  // The parameters have already been converted for such a row when CreateActionElement gets here,
  // so mistakes in them are still reported although nothing is built.
  if (info.eResult == kActionResultNone) return nullptr;
  _TgActionChain* chain = XxxNewStruct<_TgActionChain>(0);
  // An empty chain is not the same as null: callers get a real object that can be executed and
  // saved but has no children. The rows 10058, 10202 and 10205 end here.
  if (info.eResult == kActionResultEmptyChain) return chain;
  try {
    // The copy clones the element parameters, so the new element and the caller's list each own
    // their own set. The changes below touch the copy only, and the caller may use its list again.
    CActionParamList* kept = XxxNewStruct<CActionParamList>(0, params);
    // Negation lets two identifiers share one meaning with opposite signs: 10003 and 10004 name
    // the same class, and the word "25" is kept as 25 for the first and as -25 for the second. A
    // row whose first parameter is not a float is left unchanged.
    if (info.bNegate && kept->GetCount() > 0 && (*kept)[0].cKind == kActionParamFloat) {
      (*kept)[0].fValue = -(*kept)[0].fValue;
    }
    // Some identifiers imply an operator that another one spells out. 10064 ("EE") gets 10
    // appended and so ends up with the same three parameters, two elements and an integer, as a
    // 10063 ("EEI") written with 10. Code 0 means that there is nothing to append.
    if (info.iOperatorCode != 0) {
      try {
        kept->AddInteger(info.iOperatorCode);
      } catch (...) {
        // No element has taken the list over yet, so it is destroyed and its memory released by
        // hand before the exception goes on to the outer handler, which only knows the chain.
        kept->~CActionParamList();
        XxxStructFree(kept);
        throw;
      }
    }
    // The element takes the copied list over and keeps the identifier. Without a class of its own,
    // it is these two that tell it apart in IsSameAs.
    _TgActElement* element = XxxNewStruct<_TgActElement>(0, info.iId, kept);
    chain->AddElement(element);
  } catch (...) {
    // The chain is still local to this function, so it is deleted here with whatever it holds, and
    // the exception then reaches the caller unchanged.
    chain->Delete();
    throw;
  }
  return chain;
}

}  // namespace

// The row lives in the static table: the pointer stays valid for the whole run and must not be
// freed. Null means that the identifier is not in the table.
const SActionElementInfo* FindActionElementInfo(int iId) {
  const int index = FindInfoIndex(iId);
  return index < 0 ? nullptr : &s_aElementInfos[index];
}

// Together with GetActionElementInfo this lets a caller walk the table: indices 0 to count - 1
// give the rows in ascending order of identifier.
int GetActionElementInfoCount() { return kElementInfoCount; }

// Takes a row index, not an element identifier; FindActionElementInfo is the one for identifiers.
// An index outside the table gives null.
const SActionElementInfo* GetActionElementInfo(int index) {
  if (index < 0 || index >= kElementInfoCount) return nullptr;
  return &s_aElementInfos[index];
}

// Passing null removes a creator, and the row goes back to the plain build. The creator replaced
// is answered so that a caller can put it back later.
PFN_ACTIONCREATOR SetActionElementCreator(int iId, PFN_ACTIONCREATOR pfnCreator) {
  const int index = FindInfoIndex(iId);
  // An unknown identifier stores nothing. Its null answer looks the same as that of a known row
  // without a creator; FindActionElementInfo tells the two apart.
  if (index < 0) return nullptr;
  PFN_ACTIONCREATOR previous = s_apfnCreators[index];
  s_apfnCreators[index] = pfnCreator;
  return previous;
}

// Looks up the row, converts the node's children and lets the creator build from them. The caller
// owns the result, which may be null. Nested elements must already have been built, since
// ConvertParams takes their finished objects from the child nodes.
_TgActElement* CreateActionElement(ActionTreeNode* node) {
  if (node == nullptr) return nullptr;
  const int index = FindInfoIndex(node->iId);
  // Returns before any conversion, so the children of an unknown element are not checked, and
  // their nodes keep the objects they hold.
  if (index < 0) return nullptr;
  const SActionElementInfo& info = s_aElementInfos[index];
  // The list is local and owns every nested element it receives. A creator that wants one of them
  // must clone it or call TakeElement; what is still in the list is deleted on the way out, also
  // when something throws.
  CActionParamList params;
  // This empties the pObject of the element children. Building from the same node a second time
  // would therefore find null elements in their place.
  ConvertParams(node, info, params);
  // CreatePlain has the signature of a registered creator, so both kinds of build take the same
  // path from here.
  PFN_ACTIONCREATOR creator = s_apfnCreators[index] != nullptr ? s_apfnCreators[index] : &CreatePlain;
  _TgActionChain* chain = creator(info, params);
  // The plain build keeps its chain: it stands for no class.
  if (s_apfnCreators[index] == nullptr || !YieldsElementItself(info.iId)) return chain;
  return UnwrapSingle(chain);
}

// Meant for callers that get a chain from BuildActionElementFromParams, which does not unwrap, and
// have to know whether CreateActionElement could have answered the element instead.
bool ActionElementYieldsItself(int iId) { return YieldsElementItself(iId); }

// Skips any registered creator, so a creator can fall back on the plain build for its own
// identifier without calling itself. The parameters are copied and stay with the caller.
_TgActionChain* BuildPlainActionElement(int iId, CActionParamList& params) {
  const int index = FindInfoIndex(iId);
  return index < 0 ? nullptr : CreatePlain(s_aElementInfos[index], params);
}

// Builds from parameters that are already converted, without a definition node. The list is handed
// on without comparing it with the row's pszParams, so count and kinds must match already. They
// must also be in definition form: the plain build would negate the value of 10004 once more and
// append an operator code again.
_TgActionChain* BuildActionElementFromParams(int iId, CActionParamList& params) {
  const int index = FindInfoIndex(iId);
  if (index < 0) return nullptr;
  PFN_ACTIONCREATOR creator = s_apfnCreators[index] != nullptr ? s_apfnCreators[index] : &CreatePlain;
  // The creator works on the caller's own list and may take elements out of it, leaving null
  // entries there. The chain is returned as built, also for identifiers that CreateActionElement
  // would unwrap.
  return creator(s_aElementInfos[index], params);
}

// Reads one number from the range pos to end, which need not end with a zero. Passing next lets a
// caller go on behind the number; null is allowed when the position does not matter.
int ActionParseInteger(const char* pos, const char* end, const char** next) {
  while (pos < end && IsFactorySpace(*pos)) ++pos;
  bool negative = false;
  bool any = false;
  // A separate cursor keeps pos in front of a lone sign. When there are no digits, next points
  // just behind the white space, not behind the sign.
  const char* cursor = pos;
  std::uint64_t magnitude = ParseMagnitude(cursor, end, negative, any);
  // A caller can recognise a missing number only when next still points at the first character
  // that is not white space, because the value 0 is also a valid result.
  if (next != nullptr) *next = any ? cursor : pos;
  if (!any) return 0;
  // Saturate at the 64-bit signed range, then keep the low 32 bits.
  std::int64_t value;
  if (negative) {
    // Negating as unsigned covers the lowest value too: a magnitude of 2^63 has no positive signed
    // counterpart, but 0 minus it converts to INT64_MIN.
    value = magnitude > 0x8000000000000000ull ? INT64_MIN : static_cast<std::int64_t>(0ull - magnitude);
  } else {
    value = magnitude > 0x7FFFFFFFFFFFFFFFull ? INT64_MAX : static_cast<std::int64_t>(magnitude);
  }
  // Values beyond 32 bits wrap instead of saturating: "3000000000" gives -1294967296 and
  // "4294967297" gives 1. A positive number that saturated at 64 bits has all low bits set and
  // gives -1.
  return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

// The word must end with a zero, as strtod takes no length. It skips leading white space, stops at
// the first character that does not fit and uses the decimal point of the current C locale. The
// value is read as a double and then rounded to float.
float ActionParseFloat(const char* word) {
  if (word == nullptr) return 0.0f;
  return static_cast<float>(std::strtod(word, nullptr));
}

// Reads {id,value}: the first number goes to dwUniqueId and the second to dwValue, the reverse of
// their order in SActionRef. "{1234,7}" gives dwUniqueId 1234 and dwValue 7. Each early return
// answers what has been read so far.
SActionRef ActionParseReference(const char* word) {
  SActionRef ref;
  if (word == nullptr) return ref;
  const char* pos = word;
  const char* end = word + std::strlen(word);
  // The brace must be the very first character; white space is accepted only in front of the
  // numbers. An empty word ends here as no reference.
  if (pos >= end || *pos != '{') return ref;
  ++pos;
  DWORD first = 0;
  if (!ParseUnsigned(pos, end, first)) return ref;
  // Tested before anything is stored, so "{9999,5}" gives (0, 0) and its second number is not
  // read.
  if (first == 9999) return ref;
  ref.dwUniqueId = first;
  // The second number is optional: "{1234}" keeps the identifier with a dwValue of 0.
  if (pos >= end || *pos != ',') return ref;
  ++pos;
  DWORD second = 0;
  // When no number follows the comma, dwValue keeps its 0 and the identifier stays. The closing
  // brace is not looked at.
  if (ParseUnsigned(pos, end, second)) ref.dwValue = second;
  return ref;
}
