/*
 * Turns player records, statistics, command chains and the cell under the mouse into text for the
 * server's debug panels, and records the build orders that one of those texts shows. The Append
 * functions only add lines to a list and need no panel; PanelFill then replaces the content of a
 * text element with that list. The panels' Update methods do this work for elements that are
 * enabled. Data flows the other way in GSPlayerMessageControl: Drain takes messages from the hub
 * and writes to the player statistics, which AppendBuildOrderText reads on a later update.
 */
#include "gameserver/debug/DebugPanels.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "gamedata/actions/ActionElement.h"
#include "gamedata/actions/ActionFactory.h"
#include "gamedata/entities/ConstructionShells.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/commands/CmdBase.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/players/PlayerStatistics.h"
#include "gameserver/server/GameServerComponent.h"
#include "gameserver/server/GameServerDebug.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"
#include "world/textmaps/StartUnits.h"

namespace {

constexpr int kPanelTextWidth = 45;
// Both the value rows and the minute line use this window, so a change here moves them together.
constexpr size_t kPanelRecords = 10;
// The three kind values are compared with the cType of an entity type, both to choose what a
// by-type text lists and to add up the sums of a build order.
constexpr BYTE kPanelKindUnit = 1;
constexpr BYTE kPanelKindBuilding = 2;
constexpr BYTE kPanelKindResearch = 8;
// Equal to the unit kind by value only: this one is passed to CDebugElement as the kind of element
// and is not compared with an entity type.
constexpr BYTE kPanelSwitchKind = 1;
// The per-type counters the by-type texts show besides the kills.
constexpr int kPanelCounterProduced = kTypeCounterTotal;
constexpr int kPanelCounterLost = kTypeCounterLost;

// The attribute lets the compiler check the arguments against the format string, which is
// parameter 1, with the values starting at parameter 2.
std::string PanelFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string PanelFormat(const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  // vsnprintf returns a negative number on failure and otherwise the length the full text would
  // have had, which may exceed the buffer. A result of 1500 therefore yields the 1023 characters
  // that fit before the terminator.
  if (length <= 0) return std::string();
  return std::string(buffer, static_cast<size_t>(length) < sizeof buffer ? length : sizeof buffer - 1);
}

// The first of the last ten records of a series of count records.
size_t PanelFirstRecord(size_t count) { return count > kPanelRecords ? count - kPanelRecords : 0; }

// Formats the last ten values of a series, fetched by index through the callable. With 13 records
// it asks for indexes 3 to 12; with four it prints just those four. Values are cast to int, so
// 99.9 hit points appear as 99.
template <typename F>
std::string PanelRow(size_t count, F&& value) {
  std::string row;
  for (size_t i = PanelFirstRecord(count); i < count; ++i) row += PanelFormat("%10d", static_cast<int>(value(i)));
  return row;
}

// The slot is used as an index without a check. The history tables call this only for slots that
// IsPanelListedPlayer has accepted, and a new caller must check the range as well.
const char* PanelPlayerName(int slot) {
  const char* name = g_aPlayerRecords[slot].strDisplayName.GetText();
  return name != nullptr ? name : "";
}

const char* PanelTypeName(const SEntityType* type) {
  const char* name = type != nullptr ? type->szName.GetText() : nullptr;
  return name != nullptr ? name : "";
}

// Each line is passed as an argument and not as the format, so a percent sign in a player or type
// name is printed as it stands.
void PanelFill(CDebugTextElement* element, const CPanelLines& lines) {
  element->Clear();
  for (const std::string& line : lines) element->Printf("%s", line.c_str());
}

// The position in this list is the text's index in PlayersInfoPanel, where Update picks the
// content by number and GetText searches by name. Reordering the names without changing Update
// would put tables under the wrong titles.
const char* const kPanelInfoNames[PlayersInfoPanel::kTextCount] = {
    "Info",         "CurrentResources", "HarvestedResources", "TradeResources", "TotalResources",
    "SpentResources", "UnitsOverall",   "BuildingsOverall",   "Army"};
const char* const kPanelResourceHeadings[5] = {"Current resources by players", "Harvested resources by players",
                                               "Trade resources by players", "Total resources by players",
                                               "Spent resources by players"};

}  // namespace

// A slot is listed when flag 0x4 is set, neither 0x100 nor 0x400 is set, and the kind is not 12 or
// 13. Flags of 0x5 pass, while 0x104 does not.
bool IsPanelListedPlayer(int slot) {
  if (slot < 0 || slot >= kPlayerSlotCount) return false;
  const SPlayerRecord& record = g_aPlayerRecords[slot];
  if ((record.dwFlags & 0x4) == 0 || (record.dwFlags & 0x500) != 0) return false;
  return record.ucKind != 12 && record.ucKind != 13;
}

PlayerStatistics* GetPanelStatistics(int slot) { return GetPlayerStatisticsTarget(slot); }

// Counts each record as half a minute. A first record of 3 gives 1.50 up to 6.00. Ten times are
// printed even when the series holds fewer records.
std::string PanelMinuteLine(size_t firstRecord) {
  std::string line = "Minute: ";
  for (size_t i = 0; i < kPanelRecords; ++i) {
    if (i != 0) line += " ";
    line += PanelFormat("%10.2f", static_cast<double>(firstRecord + i) * 0.5);
  }
  return line;
}

void AppendResourceHistoryTable(CPanelLines& lines, int set, const char* heading) {
  lines.push_back(PanelFormat("%s \n\n", heading));
  // The heading is already in the list at this point, so an index out of range gives a table with
  // a title and no rows.
  if (set < 0 || set >= PlayerStatistics::kResourceSeriesCount) return;
  for (int slot = 0; slot < kPlayerSlotCount; ++slot) {
    // The statistics are fetched only for a listed player; an unlisted slot and one without
    // statistics are both skipped by the same null check.
    const PlayerStatistics* s = IsPanelListedPlayer(slot) ? GetPanelStatistics(slot) : nullptr;
    if (s == nullptr) continue;
    const auto& series = s->m_aResourceSeries[set];
    const size_t n = series.GetCount();
    lines.push_back(PanelFormat("%d Player: %s", slot, PanelPlayerName(slot)));
    lines.push_back(PanelMinuteLine(PanelFirstRecord(n)));
    const char* const rows[3] = {"Gold: %s", "Wood: %s", "Gem: %s"};
    for (int r = 0; r < 3; ++r)
      lines.push_back(PanelFormat(rows[r], PanelRow(n, [&](size_t i) { return series[i][r]; }).c_str()));
    lines.push_back("\n");
  }
}

void AppendCountHistoryTable(CPanelLines& lines, int seriesIndex, const char* heading) {
  lines.push_back(PanelFormat("%s \n\n", heading));
  if (seriesIndex < 0 || seriesIndex >= PlayerStatistics::kCounterSeriesCount) return;
  // A counter sample: alive, in production, two further counters, lost,
  // killed; the third counter is the one shown as produced.
  const int columns[3] = {2, 5, 4};
  // Each label belongs to the column at the same position above: produced reads element 2, killed
  // element 5 and lost element 4. The two arrays have to be changed together.
  const char* const rows[3] = {"Produced: %s", "Killed: %s", "Lost: %s"};
  for (int slot = 0; slot < kPlayerSlotCount; ++slot) {
    const PlayerStatistics* s = IsPanelListedPlayer(slot) ? GetPanelStatistics(slot) : nullptr;
    if (s == nullptr) continue;
    const auto& series = s->m_aCounterSeries[seriesIndex];
    const size_t n = series.GetCount();
    lines.push_back(PanelFormat("%d Player: %s", slot, PanelPlayerName(slot)));
    lines.push_back(PanelMinuteLine(PanelFirstRecord(n)));
    for (int r = 0; r < 3; ++r)
      lines.push_back(PanelFormat(rows[r], PanelRow(n, [&](size_t i) { return series[i][columns[r]]; }).c_str()));
    lines.push_back("\n");
  }
}

void AppendArmyTable(CPanelLines& lines) {
  lines.push_back("Army info  \n\n");
  for (int slot = 0; slot < kPlayerSlotCount; ++slot) {
    const PlayerStatistics* s = IsPanelListedPlayer(slot) ? GetPanelStatistics(slot) : nullptr;
    if (s == nullptr) continue;
    const auto& army = s->m_Army;
    const size_t n = army.GetCount();
    lines.push_back(PanelMinuteLine(PanelFirstRecord(n)));
    lines.push_back(PanelFormat("Soldiers: %s", PanelRow(n, [&](size_t i) { return army[i].iSoldiers; }).c_str()));
    lines.push_back(PanelFormat("-Hp: %s", PanelRow(n, [&](size_t i) { return army[i].fHp; }).c_str()));
    lines.push_back(PanelFormat("-MaxHp: %s", PanelRow(n, [&](size_t i) { return army[i].fMaxHp; }).c_str()));
    // The order of the labels follows the index into afCost: gold 0, wood 1, gem 2.
    const char* const costs[3] = {"-Gold: %s", "-Wood: %s", "-Gem: %s"};
    for (int c = 0; c < 3; ++c)
      lines.push_back(PanelFormat(costs[c], PanelRow(n, [&](size_t i) { return army[i].afCost[c]; }).c_str()));
  }
}

// The heading counts players from one, so slot 0 is shown as 1. Slots are not filtered by
// IsPanelListedPlayer here, and a slot without statistics still gets the heading and a line of
// zero sums.
void AppendBuildOrderText(CPanelLines& lines, int slot) {
  lines.push_back(PanelFormat("%d Player build order: \n\n", slot + 1));
  const PlayerStatistics* s = GetPanelStatistics(slot);
  int buildings = 0, units = 0, researches = 0;
  if (s != nullptr) {
    for (const SBuildOrderEntry& entry : s->m_BuildOrder.Items()) {
      const SEntityType* type = GetPlayerEntityType(static_cast<int>(entry.dwType), slot);
      // Game times are in milliseconds, and a negative one counts as zero. A time of 125000 gives
      // 2 minutes, and 125 - 120 = 5 seconds.
      const DWORD t = entry.iGameTime > 0 ? static_cast<DWORD>(entry.iGameTime) : 0;
      const int m = static_cast<int>(t / 60000);
      const int sec = static_cast<int>(t / 1000 - 60u * static_cast<DWORD>(m));
      // Types with a build shell start at the left edge and the others are indented, so products
      // read as entries beneath the buildings.
      const bool built = type != nullptr && type->OnBuildShell != nullptr;
      lines.push_back(PanelFormat(built ? "%d min %d sec - %s" : "     %d min %d sec - %s", m, sec, PanelTypeName(type)));
      // An entry whose type cannot be found keeps its line, with a time and an empty name, but
      // kind 0 adds to none of the three sums.
      const BYTE kind = type != nullptr ? type->cType : 0;
      if (kind == kPanelKindUnit) ++units;
      if (kind == kPanelKindBuilding) ++buildings;
      if (kind == kPanelKindResearch) ++researches;
    }
  }
  lines.push_back("-------------------------------------------------");
  lines.push_back(PanelFormat("Sum   Building %d   Unit: %d   Research: %d", buildings, units, researches));
}

// Lists the types of one kind with their counters and adds up the totals. Any kind other than unit
// gets the building wording, and a slot out of range gives zero totals without touching the player
// records.
void AppendEntitiesByTypeText(CPanelLines& lines, int slot, BYTE kind) {
  const bool units = kind == kPanelKindUnit;
  lines.push_back(PanelFormat(units ? "%d Player entities by type: " : "%d Player buildings by type: ", slot + 1));
  int produced = 0, killed = 0, lost = 0;
  if (slot >= 0 && slot < kPlayerSlotCount) {
    const SPlayerRecord& record = g_aPlayerRecords[slot];
    // Type indexes start at one, so the loop includes the count itself.
    for (int index = 1; index <= g_wEntityTypeCount; ++index) {
      const SEntityType* type = GetPlayerEntityType(index, slot);
      if (type == nullptr || type->cType != kind) continue;
      const int p = GetEntityTypeCount(record, index, kPanelCounterProduced);
      const int k = GetEntityTypeCount(record, index, kTypeCounterKilled);
      const int l = GetEntityTypeCount(record, index, kPanelCounterLost);
      // Types the player has never made, killed or lost are left out, which keeps the list down to
      // those with something to show.
      if (p == 0 && k == 0 && l == 0) continue;
      lines.push_back(PanelFormat(units ? "%s     Produced: %4d  Killed: %4d   Lost: %4d"
                                        : "%s     Produced: %4d   Killed: %4d   Lost: %4d",
                                  PanelTypeName(type), p, k, l));
      produced += p;
      killed += k;
      lost += l;
    }
  }
  lines.push_back("-------------------------------------------------");
  lines.push_back(PanelFormat("Sum   Produced %d   Killed: %d   Lost: %d", produced, killed, lost));
}

// Searches the actions run when production finishes for the one that morphs an entity into another
// type, recognised by its class name. A type without a production shell or an action chain is not
// a morph, and the first match ends the search.
bool IsMorphResearch(const SEntityType* type) {
  if (type == nullptr || type->OnProduceShell == nullptr) return false;
  const _TgActionChain* chain = type->OnProduceShell->OnFinish.pTgAction.pChain;
  if (chain == nullptr) return false;
  for (int n = 0; n < chain->GetCount(); ++n) {
    const _TgActElement* element = chain->GetElementAt(n);
    const SActionElementInfo* info = element != nullptr ? FindActionElementInfo(element->GetElementId()) : nullptr;
    if (info != nullptr && info->pszClasses != nullptr && std::strcmp(info->pszClasses, "_TAE_ECall_MorphToType") == 0)
      return true;
  }
  return false;
}

// Finds the local player's counterpart of a type by its index, which is the same in each player's
// table. Whenever no counterpart can be found, the type passed in comes back, so the result is
// null only for a null argument.
const SEntityType* GetLocalRaceType(const SEntityType* type) {
  // The pointer value 1 is a marker and not the address of a type, so it is handed back before the
  // table lookup.
  if (type == nullptr || type == reinterpret_cast<const SEntityType*>(1)) return type;
  if (g_ucLocalPlayerSlot >= kPlayerSlotCount) return type;
  DWORD index = 0, table = 0;
  if (!LocateEntityType(type, &index, &table)) return type;
  const SEntityType* local = GetPlayerEntityType(static_cast<int>(index), g_ucLocalPlayerSlot);
  return local != nullptr ? local : type;
}

// ---- the panels --------------------------------------------------------------

GSMapInfoPanel::GSMapInfoPanel(CDebugNode* parent) : CDebugNode("MapControlDebug", parent) {
  m_pInfo = std::make_unique<CDebugTextElement>("GSMapInfo", this, false, kPanelTextWidth);
  m_pRange = std::make_unique<CDebugElement>(kPanelSwitchKind, "Range", this, false);
  m_pTextureMap = std::make_unique<CDebugTextElement>("TextureMap", this, false, kPanelTextWidth);
}

GSMapInfoPanel::~GSMapInfoPanel() = default;

void GSMapInfoPanel::Update() {
  // "Range" and "TextureMap" are read and change nothing.
  if (m_pInfo->enabled == 0) return;
  m_pInfo->Clear();
  GameServerDebug* debug = g_pGameServerDebug;
  IGameServerDebugView* view = GameServerDebug::GetView();
  const MapPos* pos = debug != nullptr ? debug->GetMousePosIfValid() : nullptr;
  // The text was cleared above, so it goes blank when the mouse leaves the map instead of showing
  // the last cell. A position also implies that the debug object exists, which is why it is used
  // here without another null check.
  if (pos == nullptr || debug->GetMouseMapGrid() == nullptr) return;
  const Vec3 mouse = debug->GetMouseMapPos();
  IGameServerDebugView::SCellValues cell;
  if (view != nullptr) view->GetMapCellValues(*pos, &cell);
  m_pInfo->Printf("GSMapConrolDebug");
  // The whole numbers in brackets are the cell, two map units wide: a mouse x of 61.0 falls in
  // cell 30.
  m_pInfo->Printf("Cursor pos: %.2f, %.2f (%d %d) HighestLeanAngle %d  TerrainType %d  AverageHeight %.2f",
                  double(mouse.x), double(mouse.y), static_cast<int>(mouse.x / 2.0f), static_cast<int>(mouse.y / 2.0f),
                  int(cell.lean), int(cell.terrainType), double(cell.averageHeight));
}

CommandDebugPanel::CommandDebugPanel(const char* name, CDebugNode* parent, CommandControl* control)
    : CDebugNode(name, parent), m_pControl(control) {
  m_pInfo = std::make_unique<CDebugTextElement>("cmdDebugTextInfo", this, false, kPanelTextWidth);
}

CommandDebugPanel::~CommandDebugPanel() = default;

// An entity with command data has to be selected for the text to refresh, but the numbers cover
// the whole command control and not just that entity. Without one the method returns before
// clearing, so the last text stays.
void CommandDebugPanel::Update() {
  const SEntity* followed = g_pGameServerDebug != nullptr ? g_pGameServerDebug->GetSelection().Resolve() : nullptr;
  if (followed == nullptr || followed->apData[ED_COMMAND] == nullptr || m_pInfo->enabled == 0 || m_pControl == nullptr)
    return;
  m_pInfo->Clear();
  DWORD counts[kCommandTypeCount] = {};
  for (CThinker* thinker = m_pControl->GetFirstThinker(); thinker != nullptr; thinker = thinker->GetNextInControl()) {
    const CmdBase* command = dynamic_cast<const CmdBase*>(thinker);
    // The type is checked against the array size before it is used as an index; thinkers that are
    // not commands fail the cast and are not counted.
    if (command != nullptr && command->GetType() < kCommandTypeCount) ++counts[command->GetType()];
  }
  m_pInfo->Printf("NumCommands: active %d  idle %d  sleep %d ", m_pControl->GetActiveChain().GetCount(),
                  m_pControl->GetIdleChain().GetCount(), static_cast<int>(m_pControl->CountSleeping()));
  for (int type = 0; type < kCommandTypeCount; ++type) m_pInfo->Printf("Type: %d  num: %d", type, int(counts[type]));
}

PlayerStatsPanel::PlayerStatsPanel(const char* name, CDebugNode* parent, EKind kind)
    : CDebugNode(name, parent), m_eKind(kind) {
  static const char* const kNames[8] = {"Player1", "Player2", "Player3", "Player4",
                                        "Player5", "Player6", "Player7", "Player8"};
  // The element index doubles as the player slot, so Player1 shows slot 0 and Player8 slot 7.
  for (int i = 0; i < 8; ++i) m_apTexts[i] = std::make_unique<CDebugTextElement>(kNames[i], this, false, kPanelTextWidth);
}

PlayerStatsPanel::~PlayerStatsPanel() = default;

void PlayerStatsPanel::Update() {
  for (int i = 0; i < 8; ++i) {
    // The lines are rebuilt from scratch on each update, so a text that is switched off is skipped
    // before that work and keeps its old content.
    if (m_apTexts[i]->enabled == 0) continue;
    CPanelLines lines;
    if (m_eKind == kBuildOrder)
      AppendBuildOrderText(lines, i);
    else
      AppendEntitiesByTypeText(lines, i, m_eKind == kUnitsByType ? kPanelKindUnit : kPanelKindBuilding);
    PanelFill(m_apTexts[i].get(), lines);
  }
}

PlayersInfoPanel::PlayersInfoPanel(const char* name, CDebugNode* parent) : CDebugNode(name, parent) {
  for (int i = 0; i < kTextCount; ++i)
    m_apTexts[i] = std::make_unique<CDebugTextElement>(kPanelInfoNames[i], this, false, kPanelTextWidth);
  m_apPanels[0] = std::make_unique<PlayerStatsPanel>("UnitsByType", this, PlayerStatsPanel::kUnitsByType);
  m_apPanels[1] = std::make_unique<PlayerStatsPanel>("BuildingsByType", this, PlayerStatsPanel::kBuildingsByType);
  m_apPanels[2] = std::make_unique<PlayerStatsPanel>("BuildOrder", this, PlayerStatsPanel::kBuildOrder);
}

// The nested panels were given this panel as their parent. The destructor body runs before any
// member is destroyed, so they go while the parent and its own texts are still whole.
PlayersInfoPanel::~PlayersInfoPanel() {
  for (auto& panel : m_apPanels) panel.reset();
}

// The match is exact and case-sensitive, and an unknown name gives null. The panel keeps ownership
// of the element, so the pointer must not outlive it.
CDebugTextElement* PlayersInfoPanel::GetText(const char* name) const {
  for (int i = 0; i < kTextCount; ++i)
    if (std::strcmp(kPanelInfoNames[i], name) == 0) return m_apTexts[i].get();
  return nullptr;
}

// Texts 1 to 5 show resource sets 0 to 4: text 3, TradeResources, takes set 2 and the heading at
// index 2. Texts 6 and 7 show counter series 0 and 1, and the last one the army. The nested panels
// are not refreshed from here.
void PlayersInfoPanel::Update() {
  for (int i = 0; i < kTextCount; ++i) {
    if (m_apTexts[i]->enabled == 0) continue;
    CPanelLines lines;
    if (i == 0)
      lines.push_back("Players info");
    else if (i <= 5)
      AppendResourceHistoryTable(lines, i - 1, kPanelResourceHeadings[i - 1]);
    else if (i == 6)
      AppendCountHistoryTable(lines, 0, "Units overall");
    else if (i == 7)
      AppendCountHistoryTable(lines, 1, "Buildings overall");
    else
      AppendArmyTable(lines);
    PanelFill(m_apTexts[i].get(), lines);
  }
}

TriggerInfoPanel::TriggerInfoPanel(const char* name, CDebugNode* parent, ITriggerLocationDebug* location)
    : CDebugNode(name, parent), m_pObject(location) {
  m_pInfo = std::make_unique<CDebugTextElement>("Info", this, true, kPanelTextWidth);
  m_pLocation = std::make_unique<CDebugElement>(kPanelSwitchKind, "Location", this, true);
}

TriggerInfoPanel::~TriggerInfoPanel() = default;

void TriggerInfoPanel::Update() {
  if (m_pObject == nullptr) return;
  if (m_pInfo->enabled != 0) {
    std::string dump;
    m_pObject->Dump(dump);
    // The dump can be of any length, so it is cut to the limit before it is printed.
    if (dump.size() > kDumpLimit) dump.resize(kDumpLimit);
    m_pInfo->Clear();
    m_pInfo->Printf("\n Dump info: \n %s", dump.c_str());
  }
  // This runs independently of the dump text: while the switch is off the drawing is cleared on
  // each update, and while it is on nothing is cleared.
  if (m_pLocation->enabled == 0) m_pObject->ClearDrawing();
}

// ---- the build-order listener --------------------------------------------------

GSPlayerMessageControl::GSPlayerMessageControl(CMessageControl* hub)
    : CMessageControl("GSPlayerMessageControl"), m_pHub(hub) {
  // Without a hub the listener stays inert; Drain and the destructor make the same check.
  if (m_pHub == nullptr) return;
  Subscribe(m_pHub, kKindBuilt);
  Subscribe(m_pHub, kKindResearched);
}

// Takes back both subscriptions through the stored pointer, so the hub has to outlive this
// listener.
GSPlayerMessageControl::~GSPlayerMessageControl() {
  if (m_pHub == nullptr) return;
  Unsubscribe(m_pHub, kKindBuilt);
  Unsubscribe(m_pHub, kKindResearched);
}

// Takes messages until the hub has no more. A message that lacks what an entry needs is passed
// over, and the loop goes on with the next one.
void GSPlayerMessageControl::Drain() {
  if (m_pHub == nullptr) return;
  while (CMessage* message = GetNextMessage(m_pHub)) {
    const CSvMsg* sv = dynamic_cast<const CSvMsg*>(message);
    if (sv == nullptr || (message->type != kKindBuilt && message->type != kKindResearched)) continue;
    // The ids are resolved when the queue is drained and not when the message was sent, so either
    // record may be null by now.
    SEntity* first = sv->m_eidFirst.GetRecord();
    SEntity* second = sv->m_eidSecond.GetRecord();
    const SEntityType* type = static_cast<const SEntityType*>(sv->m_pObject);
    // A finished product names its type by its unique number: the unit,
    // upgrade or research made, not the building that made it.
    if (type == nullptr && message->type == kKindResearched && sv->m_lValue1 != 0)
      type = GetEntityTypeByUniqueId(static_cast<DWORD>(sv->m_lValue1));
    if (first == nullptr && second == nullptr && type == nullptr) continue;
    // The check above guarantees that at least one entity exists when the type is null, so the
    // second can be used if the first is missing. This fallback has to come after the lookup by
    // unique number, or a finished research would be recorded as its building.
    if (type == nullptr) type = first != nullptr ? first->pType : second->pType;
    const SEntity* owner = first != nullptr ? first : second;
    // A type alone is not enough: without an entity there is no owner, and so no player to credit.
    if (owner == nullptr || type == nullptr) continue;
    PlayerStatistics* statistics = GetPlayerStatisticsTarget(owner->Owner);
    DWORD index = 0, table = 0;
    if (statistics == nullptr || !LocateEntityType(type, &index, &table)) continue;
    // The entry stores the type's index, which AppendBuildOrderText later resolves in the player's
    // own table. The time is that of the drain, so messages left waiting are dated later than the
    // event.
    statistics->AddBuildOrder(index, GetGameTime());
    // A morph research keeps its place in the build order but does not raise this counter.
    if (type->cType == kPanelKindResearch && !IsMorphResearch(type)) ++statistics->m_iResearchCount;
  }
}
