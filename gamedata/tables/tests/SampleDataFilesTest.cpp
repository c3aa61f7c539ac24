// Every file the sample data set names (textures and images, 3D objects,
// sound files) is in the data archive's sources (the terrain textures as
// picture texts of data/terrain/, the game's objects and images as model
// and picture texts of data/models/<folder>/, the sounds as descriptions of
// data/sounds/), or is listed in
// data/MadeByLaterSubsystems.txt as a file that a subsystem still to be
// built will make; nothing is missing silently, and the list holds no name
// that the data does not need.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/ConstructionShells.h"
#include "gamedata/entities/EconomyShells.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/EntityTypeTable.h"
#include "gamedata/entities/MovementShells.h"
#include "gamedata/preload/GamePreload.h"
#include "gamedata/sounds/SoundDesc.h"
#include "gamedata/tables/tests/GameOrcTestSupport.h"

#include "VornaTestPaths.h"

namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The file name of a stored path (after its last backslash or slash).
std::string FileName(const std::string& path) { return Lower(path.substr(path.find_last_of("\\/") + 1)); }

std::set<std::string> NamedBySampleData() {
  const std::string source = VornaGameXmlPath();
  std::ifstream in(source, std::ios::binary);
  const Bytes xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CGameDataTables tables;
  tables.SetEntityTypes(std::make_unique<CEntityTypeTable>());
  tables.Reset(GAMEDATA_LOAD_TABLES | GAMEDATA_LOAD_ENTITY_TYPES);
  EXPECT_EQ(LoadImage(tables, xml, true), 0u) << source;
  std::set<std::string> names;
  for (int i = 1; i <= tables.m_TexturePaths.GetCount(); ++i) names.insert(FileName(tables.GetTexturePath(i)));
  for (int i = 1; i <= tables.m_ObjectPaths.GetCount(); ++i) names.insert(FileName(tables.GetObjectPath(i)));
  for (int i = 0; i < tables.m_SoundEvents.GetCount(); ++i) {
    const SoundDesc* sound = tables.m_SoundEvents.GetAt(i);
    for (int k = 0; k < sound->sounds.GetCount(); ++k) names.insert(FileName(sound->sounds[k].iSoundIndex.GetText()));
  }
  names.erase("");
  return names;
}

std::set<std::string> InArchiveSources() {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(VORNA_SOURCE_DIR) + "/data/Archive")) {
    if (entry.is_regular_file()) names.insert(Lower(entry.path().filename().string()));
  }
  // The terrain textures the build makes from data/terrain/<name>.picture.txt.
  for (const auto& entry : std::filesystem::directory_iterator(std::string(VORNA_SOURCE_DIR) + "/data/terrain")) {
    const std::string file = Lower(entry.path().filename().string());
    const std::string suffix = ".picture.txt";
    if (file.size() > suffix.size() && file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0) {
      names.insert(file.substr(0, file.size() - suffix.size()) + ".gtex");
    }
  }
  // The objects and pictures the build makes from data/models/<folder>/:
  // <name>.model.txt gives <name>.gobj, <name>.tga.picture.txt <name>.tga
  // and any other <name>.picture.txt <name>.gtex.
  for (const auto& folder : std::filesystem::directory_iterator(std::string(VORNA_SOURCE_DIR) + "/data/models")) {
    if (!folder.is_directory()) continue;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
      const std::string file = Lower(entry.path().filename().string());
      const auto strip = [&file](const std::string& suffix, std::string* stem) {
        if (file.size() <= suffix.size() || file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0) {
          return false;
        }
        *stem = file.substr(0, file.size() - suffix.size());
        return true;
      };
      std::string stem;
      if (strip(".model.txt", &stem)) names.insert(stem + ".gobj");
      else if (strip(".tga.picture.txt", &stem)) names.insert(stem + ".tga");
      else if (strip(".picture.txt", &stem)) names.insert(stem + ".gtex");
    }
  }
  // The GUI's pictures the build makes from data/gui/<path>/: <name>.gtex.picture.txt
  // gives <name>.gtex and any other <name>.picture.txt <name>.tga; a picture
  // text kept in parts is the folder <name>.picture.parts/.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(VORNA_SOURCE_DIR) + "/data/gui")) {
    const std::string file = Lower(entry.path().filename().string());
    const std::string suffix = entry.is_directory() ? ".picture.parts" : ".picture.txt";
    if (!(entry.is_regular_file() || entry.is_directory()) || file.size() <= suffix.size() ||
        file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    const std::string stem = file.substr(0, file.size() - suffix.size());
    const bool gtex = stem.size() > 5 && stem.compare(stem.size() - 5, 5, ".gtex") == 0;
    names.insert(gtex ? stem : stem + ".tga");
  }
  // The sounds the build makes from data/sounds/<name>.<wav|ogg>.txt.
  for (const auto& entry : std::filesystem::directory_iterator(std::string(VORNA_SOURCE_DIR) + "/data/sounds")) {
    const std::string file = Lower(entry.path().filename().string());
    if (file.size() > 4 && file.compare(file.size() - 4, 4, ".txt") == 0) names.insert(file.substr(0, file.size() - 4));
  }
  return names;
}

// The names of the list, one a line; "#" starts a comment.
std::set<std::string> MadeLater() {
  std::ifstream in(std::string(VORNA_SOURCE_DIR) + "/data/MadeByLaterSubsystems.txt");
  EXPECT_TRUE(in.good());
  std::set<std::string> names;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line.substr(0, line.find('#')));
    std::string name;
    if (words >> name) names.insert(Lower(name));
  }
  return names;
}

TEST(SampleDataFiles, EveryNamedFileIsThereOrMadeByALaterSubsystem) {
  const std::set<std::string> named = NamedBySampleData();
  const std::set<std::string> present = InArchiveSources();
  const std::set<std::string> later = MadeLater();
  ASSERT_FALSE(named.empty());
  for (const std::string& name : named) {
    EXPECT_TRUE(present.count(name) != 0 || later.count(name) != 0)
        << name
        << " is named by Game.xml (data/GameOrc/game/) but is neither in data/Archive (or made from data/terrain, data/gui or "
           "data/models) nor in data/MadeByLaterSubsystems.txt";
  }
  for (const std::string& name : later) {
    EXPECT_TRUE(named.count(name) != 0) << name << " is listed as made later but the data does not name it";
    EXPECT_TRUE(present.count(name) == 0) << name << " is listed as made later but is in data/Archive";
    // Every sound the data names is made from data/sounds/ now.
    const std::string ext = name.size() > 4 ? name.substr(name.size() - 4) : "";
    EXPECT_TRUE(ext != ".ogg" && ext != ".wav") << name << " is a sound: data/sounds/ makes every sound";
  }
}

// A sound descriptor that plays: one variant or more, each with a file.
bool Plays(const SoundDesc* desc) {
  if (desc == nullptr || desc->sounds.GetCount() == 0) return false;
  for (int k = 0; k < desc->sounds.GetCount(); ++k)
    if (desc->sounds[k].iSoundIndex.GetLength() == 0) return false;
  return true;
}

// Every sound the sample's types, its interface and its music name has a
// descriptor with files: the types' shells by 1-based place, the interface's
// fixed sounds, the menus' two, the leave jingles and the fourteen race
// sounds of race 0 (every sample player is human) by id.
TEST(SampleDataFiles, EverySoundTheSampleNamesHasADescriptorWithFiles) {
  const std::string source = VornaGameXmlPath();
  std::ifstream in(source, std::ios::binary);
  const Bytes xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CGameDataTables tables;
  tables.SetEntityTypes(std::make_unique<CEntityTypeTable>());
  tables.Reset(GAMEDATA_LOAD_TABLES | GAMEDATA_LOAD_ENTITY_TYPES);
  ASSERT_EQ(LoadImage(tables, xml, true), 0u) << source;
  const CSoundEventTable& sounds = tables.m_SoundEvents;
  const auto byIndex = [&](int index) { return index >= 1 && index <= sounds.GetCount() ? sounds.GetAt(index - 1) : nullptr; };
  const auto byId = [&](DWORD id) -> const SoundDesc* {
    for (int i = 0; i < sounds.GetCount(); ++i)
      if (sounds.GetAt(i)->dwUniqueId == id) return sounds.GetAt(i);
    return nullptr;
  };
  auto* types = dynamic_cast<CEntityTypeTable*>(tables.GetEntityTypes());
  ASSERT_NE(types, nullptr);
  int named = 0;
  for (int i = 0; i < types->GetCount(); ++i) {
    const SEntityType& type = *types->GetAt(i);
    std::vector<std::pair<const char*, WORD>> fields = {
        {"wAmbientSound1", type.wAmbientSound1}, {"wAmbientSound2", type.wAmbientSound2},
        {"wAmbientSound3", type.wAmbientSound3}};
    if (type.SelectShell) {
      fields.push_back({"wSelectSound", type.SelectShell->wSelectSound});
      fields.push_back({"wMultiSelectSound", type.SelectShell->wMultiSelectSound});
    }
    if (type.MoveShell) fields.push_back({"MoveShell wCommandSound", type.MoveShell->wCommandSound});
    if (type.AttackShell) fields.push_back({"AttackShell wCommandSound", type.AttackShell->wCommandSound});
    if (type.DieShell) fields.push_back({"wDieSound", type.DieShell->wDieSound});
    if (type.GarrisonShell) {
      fields.push_back({"wGarrisonSound", type.GarrisonShell->wGarrisonSound});
      fields.push_back({"wUngarrisonSound", type.GarrisonShell->wUngarrisonSound});
    }
    if (type.OnProduceShell) fields.push_back({"wBirthSound", type.OnProduceShell->OnFinish.wBirthSound});
    if (type.SelfDestructShell) fields.push_back({"wDestructSound", type.SelfDestructShell->wDestructSound});
    if (type.OnHarvestShell) {
      fields.push_back({"wHarvestSound_Empire", type.OnHarvestShell->wHarvestSound_Empire});
      fields.push_back({"wHarvestSound_Beast", type.OnHarvestShell->wHarvestSound_Beast});
      fields.push_back({"wHarvestSound_Fallen", type.OnHarvestShell->wHarvestSound_Fallen});
    }
    for (const auto& [field, index] : fields) {
      if (index == 0) continue;
      ++named;
      EXPECT_TRUE(Plays(byIndex(index))) << type.szName.GetText() << " " << field << " " << index;
    }
  }
  EXPECT_GT(named, 0);
  std::vector<DWORD> ids(std::begin(kPreloadFixedSoundIds), std::end(kPreloadFixedSoundIds));
  for (int slot = 0; slot < kPreloadRaceSoundSlots; ++slot) ids.push_back(g_adwPreloadRaceSounds[slot][0]);
  // The menus' music and click; the leave jingle of race 0, lost and won.
  for (DWORD id : {171019u, 6612558u, 75883904u, 75883905u}) ids.push_back(id);
  for (DWORD id : ids) EXPECT_TRUE(Plays(byId(id))) << "sound id " << id;
}

}  // namespace
