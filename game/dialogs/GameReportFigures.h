// The ended game's figures as the lobby's game report carries them: the
// figures of the end-game statistics under the report's 21 keys.
#pragma once

#include <string>

#include "net/lobby/GameReport.h"

struct SPlayerStatSummary;

// Writes one player's figures under the 21 keys.
void StatsReportWritePlayer(CStatsGameReport& report, int slot, const std::string& nick,
                            const SPlayerStatSummary& summary);
// Computes the figures of every player the end-game statistics show
// (StatisticsShowsPlayer) and writes them, with the automatch marks.
void StatsReportWriteGame(CStatsGameReport& report);
// Makes StatsReportWriteGame the writer of the hosted game's report.
void InstallGameReportWriter();
