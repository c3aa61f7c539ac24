// Game-file records made field by field for the tests of the screens that
// show them (the records a Load would leave, without writing the files).
#pragma once

#include <utility>
#include <vector>

#include "game/gamefiles/GameFile.h"
#include "gamedata/tables/CampaignCatalogue.h"

class CGameFileRecordBuilder {
 public:
  explicit CGameFileRecordBuilder(CGameFile& file) : m_File(file) {}

  CGameFileRecordBuilder& Kind(int kind) {
    m_File.m_iKind = kind;
    return *this;
  }
  // Scenario information for n player slots (the team limit follows).
  CGameFileRecordBuilder& Players(int slots) {
    m_File.m_bScenarioInfo = true;
    m_File.m_Preview.m_iPlayerSlots = slots;
    m_File.m_iMaxTeams = XxxMaxTeamsOfPlayers(slots);
    return *this;
  }
  // The scenario fixes its settings and allows only these modes.
  CGameFileRecordBuilder& Restricted(std::vector<int> observers, std::vector<int> visibility) {
    m_File.m_bScenarioInfo = true;
    m_File.m_Preview.m_ucUseScenarioSettings = 1;
    for (bool& allowed : m_File.m_abObservers) allowed = false;
    for (bool& allowed : m_File.m_abVisibility) allowed = false;
    for (int mode : observers) m_File.m_abObservers[mode] = true;
    for (int mode : visibility) m_File.m_abVisibility[mode] = true;
    return *this;
  }
  CGameFileRecordBuilder& Visibility(std::vector<int> allowed) {
    for (bool& flag : m_File.m_abVisibility) flag = false;
    for (int mode : allowed) m_File.m_abVisibility[mode] = true;
    return *this;
  }
  CGameFileRecordBuilder& Settings(int type, const char* name = "", const char* desc = "") {
    m_File.m_Settings.SetType(type, true);
    // SetType corrects -1 to 0; the record of a file without settings keeps -1.
    if (type == -1) m_File.m_Settings.Clear();
    m_File.m_Settings.SetGameName(name, true);
    m_File.m_Settings.SetGameDesc(desc, true);
    return *this;
  }
  CGameFileRecordBuilder& PlayerCount(int players) {
    m_File.m_iPlayerCount = players;
    return *this;
  }
  // The saved game's or replay's own file: its identifier and size.
  CGameFileRecordBuilder& GameFile(const GUID& uuid, DWORD size) {
    m_File.m_GameFileUuid = uuid;
    m_File.m_dwGameFileSize = size;
    return *this;
  }
  CGameFileRecordBuilder& Text(int i, const char* text) {
    m_File.SetText(i, text);
    return *this;
  }
  CGameFileRecordBuilder& Scenario(const char* title, const char* suggested, const char* description) {
    m_File.m_Preview.m_strName = title;
    m_File.m_Preview.m_strSuggestedPlayers = suggested;
    m_File.m_Preview.m_strDescription = description;
    return *this;
  }
  // A map level of width x height cells; with a picture of the used part
  // (usedWidth x usedHeight of the 192 x 192 pixels) from the function.
  template <class F>
  CGameFileRecordBuilder& Level(int width, int height, int usedWidth, int usedHeight, F pixel) {
    SMapPreview& map = m_File.m_Preview.m_Maps.emplace_back();
    map.iWidth = width;
    map.iHeight = height;
    map.iPictureWidth = usedWidth;
    map.iPictureHeight = usedHeight;
    map.picture.resize(kPreviewPicturePixels);
    for (int y = 0; y < kPreviewPictureSide; ++y)
      for (int x = 0; x < kPreviewPictureSide; ++x)
        map.picture[static_cast<std::size_t>(y * kPreviewPictureSide + x)] = pixel(x, y);
    return *this;
  }
  // A map level without a picture.
  CGameFileRecordBuilder& LevelWithoutPicture(int width, int height) {
    SMapPreview& map = m_File.m_Preview.m_Maps.emplace_back();
    map.iWidth = width;
    map.iHeight = height;
    return *this;
  }
  // The campaign record (not owned) and the stage index.
  CGameFileRecordBuilder& Campaign(CCampaignEntry* entry, int stage) {
    m_File.m_bCampaign = true;
    m_File.m_pCampaignEntry = entry;
    m_File.m_iStageIndex = stage;
    return *this;
  }

 private:
  CGameFile& m_File;
};
