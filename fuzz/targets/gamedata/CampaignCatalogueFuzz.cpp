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
  FuzzSeeds seeds;
  auto write = [&seeds](const CCampaignEntry& entry) {
    CMemoryStream stream;
    stream.OpenWrite(0x1000, 0x1000);
    CXmlPropertyArchive archive(&stream);
    archive.BeginWrite();
    entry.Save(archive);
    archive.Close();
    seeds.push_back(FuzzStreamBytes(stream));
  };
  write(root);
  // A package's catalogue as the campaign editor writes it: every node with
  // its identity, stages of Type 3 with ".\\" paths, three levels deep.
  CCampaignEntry tale;
  tale.SetTitle("Tale");
  tale.Desc = "Stages below stages";
  tale.Uuid.Data1 = 1;
  CCampaignEntry* parent = &tale;
  for (int level = 1; level <= 3; ++level) {
    CCampaignEntry* stage = parent->AddStage();
    stage->Uuid.Data1 = static_cast<DWORD>(level + 1);
    stage->Type = 3;
    stage->SetTitle(level == 1 ? "A" : level == 2 ? "A1" : "A1a");
    stage->SetSubtitle("part");
    stage->Path = level == 3 ? ".\\" : ".\\Duel.scn";
    parent = stage;
  }
  write(tale);
  return seeds;
}
