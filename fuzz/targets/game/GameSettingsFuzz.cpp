// Archives of game settings and of single-player start parameters, as
// saved games, peers and profiles carry them. The first byte chooses the
// archive form (even: binary, odd: XML) and the record (below 128: the
// settings, else the start parameters).
#include "files/PropertyArchive.h"
#include "files/tests/PropertyArchiveBytes.h"
#include "fuzz/FuzzSupport.h"
#include "game/settings/GameModeParams.h"
#include "game/settings/GameSettings.h"

namespace {

template <class F>
bool ReadSettingsArchive(bool xml, const std::uint8_t* data, std::size_t size, F read) {
  CMemoryStream stream;
  stream.OpenRead(data, static_cast<int>(size));
  if (xml) {
    CXmlPropertyArchive archive(&stream);
    archive.BeginRead();
    read(static_cast<IPropertyArchive&>(archive));
  } else {
    CBinPropertyArchive archive(&stream);
    if (archive.BeginRead()) return false;
    read(static_cast<IPropertyArchive&>(archive));
  }
  return true;
}

template <class F>
FuzzBytes WriteSettingsArchive(bool xml, F write) {
  const std::vector<BYTE> bytes = WritePropertyArchiveBytes(xml, write);
  return FuzzBytes(bytes.begin(), bytes.end());
}

}  // namespace

VORNA_FUZZ_TARGET(game_settings) {
  if (size < 1) return 0;
  const bool xml = (data[0] & 1) != 0;
  const bool params = data[0] >= 128;
  FuzzRunReader([&] {
    return ReadSettingsArchive(xml, data + 1, size - 1, [&](IPropertyArchive& ar) {
      if (params) {
        GameModeParams read;
        read.Load(ar, static_cast<DWORD>(size));
      } else {
        CGameSettings read;
        read.Read(ar);
      }
    });
  });
  return 0;
}

VORNA_FUZZ_SEEDS(game_settings) {
  CGameSettings settings;
  settings.SetGameName("Seed game", true);
  settings.SetGameDesc("Four players", true);
  settings.SetType(2, true);
  settings.SetNumTeams(4, true);
  settings.SetSpeed(3, true);
  settings.SetObservers(2, true);
  settings.SetVisibility(1, true);
  settings.SetLockTeams(true, true);
  settings.SetDifficulty(1);
  GameModeParams params;
  params.AppVersion.Parse("1.0b.2762");
  params.AppLowVersion.Parse("1.0.2500");
  params.GameMode = 1;
  params.GameFilePath = "$ProfilePath$\\SavedGame\\Seed.sav";
  params.CampaignIndex = 0;
  params.CampaignStageIndex = 2;
  params.GameSettings.CopyFrom(settings);
  params.Players = {4, 'A', 'd', 'a', 0, 1, 2, 3, 4};
  FuzzSeeds seeds;
  for (const bool xml : {false, true}) {
    seeds.push_back(FuzzWithSelector(xml ? 1 : 0, WriteSettingsArchive(xml, [&](IPropertyArchive& ar) {
                                       settings.Serialize(ar);
                                     })));
    seeds.push_back(FuzzWithSelector(xml ? 129 : 128,
                                     WriteSettingsArchive(xml, [&](IPropertyArchive& ar) { params.Save(ar); })));
  }
  return seeds;
}
