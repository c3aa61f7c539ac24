// A user's profile as the profile folder holds it: the first byte chooses
// the binary archive (0), the XML archive (1), the default profile's
// binary archive (2) or the older text form "Profile.txt" (3); the rest is
// the file. A profile archive that loads has a valid name (the default
// profile none; the text form's name is checked by the enumeration); the
// campaign entries it keeps all have a Uuid.
#include <cstdio>
#include <cstring>

#include "core/errors/XxxException.h"
#include "files/MemoryStream.h"
#include "files/PropertyArchive.h"
#include "fuzz/FuzzSupport.h"
#include "game/profile/PlayerProfile.h"

namespace {

bool HasZeroUuid(const CCampaignDataArray& array) {
  static const GUID zero = {};
  for (const auto& entry : array) {
    if (std::memcmp(&entry->Uuid, &zero, sizeof(GUID)) == 0 || HasZeroUuid(entry->Children)) return true;
  }
  return false;
}

bool ReadText(const std::uint8_t* data, std::size_t size, CPlayerProfile& profile) {
  CFuzzScratchFolder folder;
  std::FILE* file = std::fopen(folder.Path("Profile.txt").c_str(), "wb");
  if (file == nullptr) return false;
  if (size > 0) std::fwrite(data, 1, size, file);
  std::fclose(file);
  profile.SetFolder((folder.Path("") + "\\").c_str());
  profile.ReadProfileTxt();
  return true;
}

bool Read(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return false;
  const std::uint8_t selector = data[0] % 4;
  CPlayerProfile profile;
  if (selector == 3) {
    if (!ReadText(data + 1, size - 1, profile)) return false;
  } else {
    profile.SetFolder(selector == 2 ? "" : "Profile1\\");
    profile.LoadFromMemory(data + 1, static_cast<DWORD>(size - 1), selector == 1, selector == 2);
  }
  // The text form's name is taken as it stands; the enumeration checks it.
  if (selector == 2 && profile.GetName()[0] != '\0') __builtin_trap();
  if (selector < 2 && !CPlayerProfile::IsValidName(profile.GetName())) __builtin_trap();
  if (HasZeroUuid(profile.GetCampaignData())) __builtin_trap();
  return true;
}

}  // namespace

VORNA_FUZZ_TARGET(profile) {
  FuzzRunReader([&] { return Read(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(profile) {
  CPlayerProfile profile;
  profile.SetName("Anna");
  profile.Uuid = GUID{0x0f000000, 0, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 1}};
  profile.SetAccount("nick", "a@b.c");
  profile.GetStartParams().GameMode = 0;
  profile.GetStartParams().GameFilePath = "Scenarios\\Sample.scn";
  auto campaign = std::make_unique<CCampaignData>();
  std::snprintf(campaign->Title, sizeof(campaign->Title), "Campaigns");
  campaign->Uuid = GUID{0x0f000000, 0, 0x4000, {0x80, 0, 0, 0, 0, 0, 1, 0}};
  campaign->StageCompleted = 1;
  campaign->TriggerData = {1, 2, 3, 4};
  auto child = std::make_unique<CCampaignData>();
  child->Uuid = GUID{0x0f000000, 0, 0x4000, {0x80, 0, 0, 0, 0, 0, 1, 1}};
  child->Started = true;
  campaign->Children.push_back(std::move(child));
  profile.GetCampaignData().push_back(std::move(campaign));
  FuzzSeeds seeds;
  for (std::uint8_t selector : {0, 1, 2}) {
    CMemoryStream stream;
    stream.OpenWrite(0x1000, 0x1000);
    if (selector == 1) {
      CXmlPropertyArchive archive(&stream);
      archive.BeginWrite();
      profile.WriteArchive(archive);
      archive.Close();
    } else {
      CBinPropertyArchive archive(&stream);
      archive.BeginWrite();
      profile.WriteArchive(archive);
      archive.Close();
    }
    seeds.push_back(FuzzWithSelector(selector, FuzzStreamBytes(stream)));
  }
  const char text[] = "Anna\r\nx\r\n0f000000-0000-4000-8000-000000000001\r\n";
  seeds.push_back(FuzzWithSelector(3, FuzzBytes(text, text + sizeof(text) - 1)));
  return seeds;
}
