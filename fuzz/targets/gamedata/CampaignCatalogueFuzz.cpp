// The campaign catalogue ("Campaign.xml"), as the game data reads the
// built-in one and the game-file reader the one of a campaign package.
#include "fuzz/FuzzSupport.h"
#include "files/PropertyArchive.h"
#include "gamedata/tables/CampaignCatalogue.h"

VORNA_FUZZ_TARGET(campaign_catalogue) {
  FuzzRunReader([&] {
    CCampaignEntry root;
    return XxxReadCampaignCatalogue(root, data, static_cast<DWORD>(size)) == XXX_OK;
  });
  return 0;
}

VORNA_FUZZ_SEEDS(campaign_catalogue) {
  CCampaignEntry root;
  root.SetTitle("Seed campaigns");
  CCampaignEntry* campaign = root.AddStage();
  campaign->SetTitle("North");
  campaign->SetSubtitle("The long road");
  campaign->Desc = "Three stages and an interlude.";
  for (int i = 0; i < 3; ++i) {
    CCampaignEntry* stage = campaign->AddStage();
    stage->Type = i == 2 ? 4 : 1;
    stage->Path = i == 0 ? ".\\One.scn" : "$DataPath$\\Scenario\\Two.scn";
  }
  CMemoryStream stream;
  stream.OpenWrite(0x1000, 0x1000);
  CXmlPropertyArchive archive(&stream);
  archive.BeginWrite();
  root.Save(archive);
  archive.Close();
  return {FuzzStreamBytes(stream)};
}
