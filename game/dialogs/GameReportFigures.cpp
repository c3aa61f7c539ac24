#include "game/dialogs/GameReportFigures.h"

#include "game/dialogs/PlayerStatSummary.h"
#include "game/players/Player.h"

namespace {

// The places of the keys' figures among the summary's 24 (the balances are
// not reported).
constexpr int kGameReportFields[kGameReportKeyCount] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                                        11, 12, 13, 14, 15, 17, 18, 20, 21, 23};

}  // namespace

void StatsReportWritePlayer(CStatsGameReport& report, int slot, const std::string& nick,
                            const SPlayerStatSummary& summary) {
  if (!report.BeginPlayer(slot, nick)) return;
  for (int n = 0; n < kGameReportKeyCount; ++n)
    ReportSetKeyFormat(&report, kGameReportKeys[n], "%ld", static_cast<long>(summary.Field(kGameReportFields[n])));
}

void StatsReportWriteGame(CStatsGameReport& report) {
  report.Clear();
  report.SetAutoMatchType(GameReportAutoMatchType());
  for (int slot = 0; slot < kGameReportPlayersMax; ++slot) {
    // Player 0's figures are computed first whether he is shown or not: it
    // takes the last sample of every player.
    if (slot == 0 || StatisticsShowsPlayer(slot)) {
      const SPlayerStatSummary summary(slot);
      if (!StatisticsShowsPlayer(slot)) continue;
      const CPlayer* player = CPlayer::Get(slot);
      StatsReportWritePlayer(report, slot, player != nullptr ? player->GetName() : "", summary);
    }
  }
}

void InstallGameReportWriter() { SetGameReportWriter(StatsReportWriteGame); }
