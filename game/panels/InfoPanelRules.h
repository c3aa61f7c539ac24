// The info panel's decisions that need neither the GUI nor the world: the
// hit-point colours and value texts, the damage and armour texts and their
// detailed tool tips, the view choice, the places of a garrison, the rows of
// the entity view and the numbers behind the icons' pictures and clicks.
// The panel gathers the figures from the entity, these turn them into what
// the controls show.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/Win32Types.h"

class CW3Texture;

// ---- Views --------------------------------------------------------------------
enum EInfoPanelMode : INT {
  INFOPANEL_NONE = 0,
  INFOPANEL_GROUP = 1,
  INFOPANEL_ENTITY = 2,
  INFOPANEL_OCCUPANTS = 3,
  INFOPANEL_PRODUCTION = 4,
  INFOPANEL_SUPERGROUP = 5,
  INFOPANEL_TUNNEL = 6,
};

inline constexpr int kInfoPanelIconCount = 15;
inline constexpr int kInfoPanelRowCount = 6;
inline constexpr int kInfoPanelStripCount = 9;
inline constexpr int kInfoPanelNumberBackCount = 11;
// Icons shown per row of the panel.
inline constexpr int kInfoPanelIconsPerRow = 5;
// The row that carries the effects; figure rows end before it.
inline constexpr int kInfoPanelEffectsRow = 5;
inline constexpr int kInfoPanelMaxEffects = 7;
inline constexpr int kInfoPanelCountPictures = 8;

// What the view choice reads of the selection.
struct SInfoViewFacts {
  bool bSuperGroupActive = false;
  LONG nSelected = 0;
  // The current entry names a live entity.
  bool bEntityValid = false;
  // The local player counts the entity's owner as a friend.
  bool bFriendly = false;
  DWORD dwQueued = 0;
  LONG nOccupants = 0;
  // The garrison data references another live entity (a tunnel's far end).
  bool bTunnel = false;
  bool bShowOccupants = false;
};
// The view of the panel. A single entry whose entity is gone shows nothing;
// a producer asked for its occupants shows them only while it has some.
INT InfoPanelChooseView(const SInfoViewFacts& facts);

// ---- Texts ----------------------------------------------------------------------
// The colour mark of a hit-point ratio (12 steps from red to green).
int InfoPanelHpColorIndex(float ratio);
const char* InfoPanelHpColor(float ratio);
// "<colour>hp / max", both cut towards zero; a maximum of 0 counts as full.
std::string InfoPanelHpValue(float hp, float maxHp);
// The green "Invulnerable" of an untouchable entity.
std::string InfoPanelInvulnerableValue(const char* invulnerableText);
// "<blue>mana / max", both rounded down.
std::string InfoPanelManaValue(float mana, float maxMana);
// The base, then " + " or " - " and the bonus's size when there is one.
std::string InfoPanelArmorValue(float base, float bonus);
// The name up to a "[" that does not open it, without trailing blanks.
std::string InfoPanelCutName(const std::string& name);
// A figure as the rows show it: (x + 1/2046) to the nearest whole number.
LONG InfoPanelFigure(float value);
// A carried amount: 0 for nothing, 1 for a part of one, else the figure.
LONG InfoPanelCarried(float amount);

// One damage component of a weapon's calculation.
struct SInfoDamageComponent {
  float fFirst = 0;
  float fSecond = 0;
  float fBonus = 0;
  int nKind = 0;
};
// The damage as listed: none without a calculator, "???" when listing
// failed.
struct SInfoDamage {
  bool bHasCalculator = false;
  bool bFailed = false;
  std::vector<SInfoDamageComponent> components;
};
// The padded captions of the detailed tool tips.
struct SInfoTooltipTexts {
  std::string armor;       // text 75
  std::string baseDamage;  // text 255
  std::string baseArmor;   // text 254
  std::string spell;       // text 256
  std::string elemental;   // text 257
  std::vector<std::string> kindNames;
  std::string damageCaption;  // text 76, unpadded
  std::string invulnerable;   // text 74
};
std::string InfoPanelDamageText(const SInfoDamage& damage);
std::string InfoPanelDamageTooltip(const SInfoDamage& damage, const SInfoTooltipTexts& texts, bool detailed);

// The armour figures of an entity's damage data.
struct SInfoArmor {
  float fBase = 0;   // fArmour of the base entry of kind 0
  float fBonus = 0;  // fArmour of the bonus entry of kind 0
  int nArmorKind = 0;
  // Per damage-resistance kind: fImpression of the base and bonus entries.
  std::vector<float> baseImpression;
  std::vector<float> bonusImpression;
};
// Whether the armour tool tip leaves out kind i with the percentage P;
// armour is base + bonus armour (rounded as the tool tip shows them).
bool InfoPanelSkipsArmorKind(int kind, LONG percent, LONG armour, BYTE entityKind);
std::string InfoPanelArmorTooltip(const SInfoArmor& armor, BYTE entityKind, const SInfoTooltipTexts& texts,
                                  bool detailed);

// ---- Entity view ----------------------------------------------------------------
struct SInfoEffect {
  CW3Texture* pIcon = nullptr;
  std::string toolTip;
};

// Everything the entity view reads of one entity.
struct SInfoEntityFacts {
  std::string name;
  float fHp = 0, fMaxHp = 0, fMana = 0, fMaxMana = 0;
  bool bInvulnerable = false;
  bool bBuilt = true;
  bool bHostile = false;
  BYTE entityKind = 1;
  // Experience: levels of the type, the entity's level (0 the first) and
  // the thresholds (one per level).
  std::vector<float> levelThresholds;
  LONG nLevel = 0;
  float fExperience = 0;
  // Summon timer (game time in ms).
  bool bSummoned = false;
  DWORD dwSummonStart = 0, dwSummonEnd = 0, dwNow = 0;
  // Gathering.
  bool bGathers = false;
  float fGathered = 0;
  int nGatherKind = 0;
  DWORD dwTypeUniqueId = 0;
  // Harvesting: slot -1 when not.
  LONG nHarvestSlot = -1;
  float fCarried = 0;
  int nCarryKind = 0;
  // Weapons.
  bool bShowsDamage = false;
  int nDamageKind = 0;
  SInfoDamage damage;
  LONG nKills = 0;
  // Armour.
  bool bHasOnDamage = false;
  SInfoArmor armor;
  // Garrison.
  bool bHasGarrison = false;
  DWORD dwGarrisonFlags = 0;
  LONG nGarrisonCapacity = 0;
  // Supply.
  bool bHasSquareBase = false;
  signed char headRoom[3] = {0, 0, 0};
  // Death resources of kinds 0, 1 and 3.
  float deathResources[3] = {0, 0, 0};
  // The experience figure of the build data.
  bool bHasXpFigure = false;
  float fXpFigure = 0;
  // Blades.
  bool bHasOnBuild = false;
  LONG nBlades1 = 0, nBlades2 = 0;
  bool bBladesHidden = false;
  // Effects.
  DWORD dwTypeFlags = 0;
  std::vector<SInfoEffect> effects;  // in list order, only those with icons
  bool bDetector = false;
  CW3Texture* pDetectorIcon = nullptr;
  std::string detectorToolTip;
};

struct SInfoRow {
  bool bShown = false;
  int nCaption = -1;  // UI text number; -1: none
  std::string value;
  int nStrip = 0;
  std::string toolTip;
};
struct SInfoBar {
  bool bShown = false;
  INT nTotal = 0;
  INT nValue = 0;
  std::string text;
};
struct SInfoEntityView {
  SInfoRow rows[kInfoPanelRowCount];
  SInfoBar xpBar;
  SInfoBar summonBar;
  bool bEffectsRow = false;
  std::vector<SInfoEffect> effects;  // front first
  int nNextRow = 0;
};
// The rows of the entity view. Figure rows end before the effects row: a
// figure that finds no row left is dropped, the later ones first.
SInfoEntityView InfoPanelEntityView(const SInfoEntityFacts& facts, const SInfoTooltipTexts& texts, bool detailed,
                                    const char* levelText, const char* summonedText);
// The strip of a resource kind (0 gold, 1 wood, 3 gem); -1 for others.
int InfoPanelResourceStrip(int kind);

// ---- Occupants, production, tunnel -----------------------------------------------
struct SInfoOccupant {
  BYTE size = 1;
  bool bVisible = true;  // the local player's relation towards its owner is not 0
};
struct SInfoPlace {
  int nIcon = 0;
  int nOccupant = -1;  // -1: an empty place
  int nPlace = 0;
  bool bDisabled = false;
  bool bEndMarker = false;
};
// The first icon of the occupants view and whether the figure rows show.
int InfoPanelOccupantsStart(LONG capacity);
// The places of a garrison: each occupant takes its size, empty places one;
// the last place of the capacity carries the end marker unless it ends a row;
// nothing goes past the last icon.
std::vector<SInfoPlace> InfoPanelLayOccupants(LONG capacity, const std::vector<SInfoOccupant>& occupants);
// The combined item a click on a production icon cancels.
int InfoPanelCancelItem(int iconIndex, int running);
// The production bar of current item i: 0 Prod1, 1 Prod2, 2 Prod3.
int InfoPanelProdBar(int item, DWORD lines);
// The entry of the rank pictures (2 to 5), -1 for none.
int InfoPanelRankPicture(LONG rank);
// The entry of the count pictures; counts past 8 show the picture for 8;
// -1 for none.
int InfoPanelCountPicture(LONG count);
// A travelling unit's progress 0 to 1; a tunnel without travel time shows
// its units as arrived.
float InfoPanelTravelProgress(LONG now, LONG entered, LONG travelFrames);
// The pulse of the highlight frame: its colour at a time in ms.
DWORD InfoPanelHighlightColor(DWORD milliseconds);
