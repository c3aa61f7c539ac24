// The texts of the command card's tool tips: what a building, a spell or
// ability, a trained or researched type, a unit on the map or a resource
// is, its hotkey, its costs and why it cannot be used now, written with
// the GUI's colour marks (byte 8 and eight hexadecimal digits AARRGGBB),
// line feeds, half-line marks (11) and tabs.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/Win32Types.h"

struct SEntity;
struct SEntityType;
struct WeaponShell;

// The colours of the tool tips.
inline constexpr const char* kTipTitle = "\bFFFEFEFE";
inline constexpr const char* kTipNormal = "\bFFFFFFFF";
inline constexpr const char* kTipLacking = "\bFFFF5C2A";
inline constexpr const char* kTipGrey = "\bFFCBC5B1";
inline constexpr const char* kTipGreen = "\bFF65E200";
inline constexpr const char* kTipNeutral = "\bFFFFFF80";

// The icons: private-use characters the interface fonts draw as pictures.
enum ETipIcon : int { kTipIconGold = 0, kTipIconWood = 1, kTipIconGem = 2, kTipIconSupply = 3 };
// The UTF-8 bytes of a resource or supply icon in variant 0, 1 or 2.
std::string TipIcon(int icon, int variant);
std::string TipTimeIcon();
std::string TipManaIcon();

// The requirement codes of the requirement texts.
inline constexpr int kRequireAll = 10064;
inline constexpr int kRequireEither = 10065;
inline constexpr int kRequireType = 10067;
inline constexpr int kRequireResearching = 10069;
inline constexpr int kRequireUsable = 21001;
inline constexpr int kRequireCondition = 21005;
// Sub-expressions nested deeper than this fail the parse.
inline constexpr int kRequireMaxDepth = 32;

// The race ids whose types take icon variants 1 and 2, and the one that
// takes the player's own variant.
inline constexpr DWORD kTipVariantOwnClass = 2;
inline constexpr DWORD kTipVariant1Class = 213420754;
inline constexpr DWORD kTipVariant2Class = 213420755;
// The resource types whose tool tips add the wood and the gem lines.
inline constexpr DWORD kTipWoodAndGemResource = 75881328;
inline constexpr DWORD kTipGemResource = 75881877;
// Owners of the entity tool tip: the resources' and the neutral hostiles'.
inline constexpr BYTE kTipResourceOwner = 12;
inline constexpr BYTE kTipNeutralHostileOwner = 13;
// The entity flag that lets an own unit show its name.
inline constexpr DWORD kTipOwnNameFlag = 4;
// Descriptions wrap at this many characters.
inline constexpr int kTipWrapColumn = 35;

// What the tool tips read of the game that the entity table does not hold
// yet; tests put their own in. The defaults read the game server.
class ITipGameFacts {
 public:
  virtual ~ITipGameFacts() = default;
  // The player owns an entity of the type (not of its levels).
  virtual bool OwnsType(BYTE player, const SEntityType* type);
  // The player's counter of the research type shows work under way.
  virtual bool IsResearching(BYTE player, const SEntityType* type);
  // The unit's production queue holds an item of the type.
  virtual bool QueueHolds(const SEntity* unit, const SEntityType* type);
  virtual bool IsBuilt(const SEntity* unit);
  // The number of resurrectable units of the type and the level of the
  // first of them.
  virtual int ResurrectableCount(const SEntity* unit, const SEntityType* type, int* level);
  virtual bool IsResurrector(const SEntity* unit);
  virtual bool IsInvulnerable(const SEntity* unit);
  // The resource kind of a resource entity (-1: none) and its amount left.
  virtual LONG ResourceKind(const SEntity* unit);
  virtual float ResourceAmount(const SEntity* unit);
  // The supply the unit needs to make the type.
  virtual float SupplyCost(const SEntity* unit, const SEntityType* type);
};
// Null brings the defaults back.
void SetTipGameFacts(ITipGameFacts* facts);
ITipGameFacts& TipGameFacts();

class CCommandCard {
 public:
  CCommandCard();

  // The cost line: gold, wood and gem (player's stock and cost), supply,
  // the time in seconds (negative: none) in icon variant 0-2.
  static std::string BuildCostText(const float stock[3], const float cost[3], float supplyCost, float supplyLimit,
                                   float supplyUsed, float seconds, int variant);

  // Fills the requirement members from the expression; the rest of the
  // text after it, or null on a syntax error (what was found stays).
  const char* ParseRequirements(const char* text, std::vector<const SEntityType*>* missing, const SEntityType* type);
  // The requirements of a type for a building (fromBuild) or a production
  // button.
  void EvaluateRequirements(const SEntityType* type, bool fromBuild);

  void AppendHotkeyText(const SEntityType* type, std::string& out);
  void AppendCommandHotkey(const WeaponShell* weapon, std::string& out);

  void BuildBuildingToolTip(SEntity* unit, const SEntityType* type, std::string& out);
  void BuildProductionToolTip(SEntity* unit, const SEntityType* type, std::string& out, bool showProgress);
  // A spell or ability of the unit (the weapon entry), with whether the
  // caster has the mana and the autocast state.
  void BuildToolTip(SEntity* unit, const WeaponShell* spell, std::string& out, bool enoughMana, int autocast);
  // False (nothing written) for a resource of player 12 without data.
  bool BuildEntityToolTip(SEntity* unit, std::string& out);
  void BuildResourceToolTip(SEntity* unit, std::string& out);

  // The cost line of a type for the unit (the costs of a type): what
  // building it costs, or with produced what training or researching it
  // costs (the production queue charges those).
  std::string TypeCostText(SEntity* unit, const SEntityType* type, bool produced = false);
  // The description block of a text.
  static void AppendDescription(const char* text, std::string& out);
  // The icon variant of a type for a player.
  static int VariantOf(const SEntityType* type, BYTE player);

  void ResetRequirements();

  std::string m_strRequired;
  SEntity* m_pUnit = nullptr;
  BYTE m_Player = 0;
  bool m_bConditionFailed = false;
  bool m_bCannotUse = false;
  bool m_bAlreadyBuilt = false;
  bool m_bInProgress = false;
  std::vector<const SEntityType*> m_Missing;

 private:
  const char* ParseExpression(const char* text, std::vector<const SEntityType*>* missing, int depth);
  bool OwnsTypeOrLevel(const SEntityType* type);
  std::string UnitGroupName() const;
};

// The tool tip of a "Spec" button of the command card: its code (kind =
// code mod 8, value = code div 8) and its type for the unit.
std::string BuildSpecToolTip(SEntity* unit, DWORD code, const SEntityType* type);

// The display name and the description of a type and of a weapon.
std::string TipTypeName(const SEntityType* type);
std::string TipTypeDescription(const SEntityType* type);
