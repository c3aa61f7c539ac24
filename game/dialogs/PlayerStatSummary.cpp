#include "game/dialogs/PlayerStatSummary.h"

#include "core/containers/XxxString.h"
#include "core/containers/XxxTextTemplate.h"
#include "core/system/FloatRounding.h"
#include "game/dialogs/DialogSession.h"
#include "game/panels/PanelHud.h"
#include "game/players/Player.h"
#include "gameserver/players/PlayerStatistics.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerComponent.h"

namespace {

// The resource series of the history that the figures read.
constexpr int kSeriesBalance = 1;
constexpr int kSeriesHarvested = 3;
constexpr int kSeriesSpent = 4;
// The counter series: units, buildings and the third.
constexpr int kCountersUnits = 0;
constexpr int kCountersBuildings = 1;
constexpr int kCountersThird = 2;

// A page: its column count, each column's summary field and, for the
// harvested resources, the field of the balance shown behind (-1: none).
struct SStatisticsPage {
  int columns;
  int fields[kStatisticsColumns];
  int balances[kStatisticsColumns];
};
constexpr SStatisticsPage kPages[kStatisticsPages] = {
    {4, {0, 1, 2, 3, -1, -1}, {-1, -1, -1, -1, -1, -1}},
    {6, {4, 5, 6, 7, 8, 9}, {-1, -1, -1, -1, -1, -1}},
    {5, {10, 11, 12, 13, 14, -1}, {-1, -1, -1, -1, -1, -1}},
    {6, {15, 17, 18, 20, 21, 23}, {16, -1, 19, -1, 22, -1}},
    {0, {-1, -1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1, -1}},
};
// The first heading text of each page (the texts of a page are numbered on).
constexpr int kPageFirstText[kStatisticsPages] = {196, 200, 206, 211, 0};

bool IsCell(int page, int column) {
  return page >= 0 && page < kStatisticsPages && column >= 0 && column < kPages[page].columns;
}

std::string TwoDigits(LONG value) {
  std::string text = std::to_string(value);
  return text.size() < 2 ? "0" + text : text;
}

template <class T>
const T* Latest(const CStatisticsSeries<T>& series) {
  return series.GetCount() > 0 ? &series[series.GetCount() - 1] : nullptr;
}

// A counter of the latest sample of a series (0 without one); n counts
// from 1 as the sample's values are numbered.
LONG Counter(const SCounterSample* sample, int n) { return sample != nullptr ? (*sample)[n - 1] : 0; }

// A resource figure of the latest sample: rounded; never below 0 unless
// it is a balance. A sum past the 32-bit range, or NaN, gives 0x80000000
// (so 0 where the figure may not be negative).
LONG ResourceFigure(const SResourceSample* sample, int column, bool mayBeNegative) {
  if (sample == nullptr) return 0;
  const float biased = (*sample)[column] + kXxxRoundBias;
  const LONG value = XxxCheckedFloatToInt(biased);
  return mayBeNegative || value > 0 ? value : 0;
}

}  // namespace

void SPlayerStatSummary::Compute(int player) {
  *this = SPlayerStatSummary();
  if (player < 0 || player >= kPlayerSlotCount) return;
  if (player == 0 && g_pGameServer != nullptr && g_pGameServer->m_pPlayerControl != nullptr) {
    g_pGameServer->m_pPlayerControl->SampleStatistics();
  }
  // The player's own history: a player whose game has ended shows what he
  // had then, never the shared history of every player out of the game.
  PlayerStatistics* record = GetPlayerStatisticsHistory(player);
  if (record == nullptr) return;
  record->Sample();

  const SCounterSample* units = Latest(record->m_aCounterSeries[kCountersUnits]);
  const SCounterSample* buildings = Latest(record->m_aCounterSeries[kCountersBuildings]);
  const SCounterSample* third = Latest(record->m_aCounterSeries[kCountersThird]);
  UnitScore = Counter(units, 2) + 2 * Counter(units, 4);
  BuildingScore = Counter(buildings, 2) + 2 * Counter(buildings, 4) + Counter(third, 2);
  UnitsProduced = Counter(units, 1);
  UnitsKilled = Counter(units, 3);
  UnitsLost = Counter(units, 5);
  BuildingsProduced = Counter(buildings, 1);
  BuildingsDestroyed = Counter(buildings, 3);
  BuildingsLost = Counter(buildings, 5);

  MercenariesHired = record->GetMercenariesHired();
  // Its whole part; 0x80000000 past the 32-bit range and for NaN.
  ExperienceGained = XxxCheckedFloatToInt(record->GetExperienceGained(), EXxxFloatConversion::kTruncate);
  NPCBuildingsCaptured = record->GetBuildingsCaptured();
  ResearchesCompleted = record->m_iResearchCount;
  for (size_t i = 0; i < record->m_Army.GetCount(); ++i) {
    if (record->m_Army[i].iSoldiers > LargestArmy) LargestArmy = record->m_Army[i].iSoldiers;
  }

  const SResourceSample* harvested = Latest(record->m_aResourceSeries[kSeriesHarvested]);
  const SResourceSample* balance = Latest(record->m_aResourceSeries[kSeriesBalance]);
  const SResourceSample* spent = Latest(record->m_aResourceSeries[kSeriesSpent]);
  LONG* const rows[3][3] = {{&GoldHarvested, &GoldBalance, &GoldSpent},
                            {&WoodHarvested, &WoodBalance, &WoodSpent},
                            {&GemHarvested, &GemBalance, &GemSpent}};
  for (int r = 0; r < 3; ++r) {
    *rows[r][0] = ResourceFigure(harvested, r, false);
    *rows[r][1] = ResourceFigure(balance, r, true);
    *rows[r][2] = ResourceFigure(spent, r, false);
  }
  // 32-bit sums that wrap rather than overflow.
  ResourceScore = static_cast<LONG>(static_cast<DWORD>(GoldHarvested) + static_cast<DWORD>(WoodHarvested) / 2u +
                                    2u * static_cast<DWORD>(GemHarvested));
  TotalScore = static_cast<LONG>(static_cast<DWORD>(UnitScore) + static_cast<DWORD>(BuildingScore) +
                                 static_cast<DWORD>(ResourceScore));
}

LONG SPlayerStatSummary::Field(int index) const {
  using S = SPlayerStatSummary;
  static constexpr LONG S::*kFields[kFieldCount] = {
      &S::UnitScore,         &S::BuildingScore,      &S::ResourceScore,       &S::TotalScore,
      &S::UnitsProduced,     &S::UnitsKilled,        &S::UnitsLost,           &S::MercenariesHired,
      &S::LargestArmy,       &S::ExperienceGained,   &S::BuildingsProduced,   &S::BuildingsDestroyed,
      &S::BuildingsLost,     &S::NPCBuildingsCaptured, &S::ResearchesCompleted, &S::GoldHarvested,
      &S::GoldBalance,       &S::GoldSpent,          &S::WoodHarvested,       &S::WoodBalance,
      &S::WoodSpent,         &S::GemHarvested,       &S::GemBalance,          &S::GemSpent};
  return index >= 0 && index < kFieldCount ? this->*kFields[index] : 0;
}

int StatisticsPageColumns(int page) { return page >= 0 && page < kStatisticsPages ? kPages[page].columns : 0; }

int StatisticsCellField(int page, int column) { return IsCell(page, column) ? kPages[page].fields[column] : -1; }

int StatisticsHeadingText(int page, int column) { return IsCell(page, column) ? kPageFirstText[page] + column : -1; }

std::string StatisticsCellText(const SPlayerStatSummary& summary, int page, int column, float progress) {
  if (!IsCell(page, column)) return std::string();
  const float x = progress < 1.0f ? progress : 1.0f;
  const LONG shown = XxxDoubleToInt(static_cast<double>(summary.Field(kPages[page].fields[column])) * static_cast<double>(x));
  std::string text = std::to_string(shown);
  const int balanceField = kPages[page].balances[column];
  if (balanceField >= 0) {
    const LONG balance = summary.Field(balanceField);
    text += " (";
    if (balance > 0) text += "+";
    text += std::to_string(balance) + ")";
  }
  return text;
}

bool StatisticsShowsPlayer(int slot) {
  const CPlayer* player = slot >= 0 && slot < kPlayerNormalCount ? CPlayer::Get(slot) : nullptr;
  if (player == nullptr || !player->HasFlag(kPlayerFlagStarted)) return false;
  // Those who watched from the start took no part in a new game.
  return DialogGameMode() != 0 || player->GetTeam() != kTeamObservers;
}

std::string StatisticsGameTimeText(LONG t) {
  CXxxTextTemplate time(CXxxString(panels::UiText(kStatisticsGameTimeText).c_str()));
  time.Parse();
  time.SetArgCopy(CXxxString(TwoDigits(t / 3600000).c_str()));
  time.SetArgCopy(CXxxString(TwoDigits((t / 1000 % 3600) / 60).c_str()));
  time.SetArgCopy(CXxxString(TwoDigits(t / 1000 % 60).c_str()));
  return time.Build().GetText();
}
