// A user of the game on this machine: a name, a GUID, the single-player
// start parameters the set-up screens remember, the progress through the
// campaigns, the online account fields and the user's own console scripts,
// kept in a numbered folder "Profile<N>\" of the save folder. One record is
// the current profile (g_PlayerProfile); the default profile has no folder
// and is never written.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/containers/XxxString.h"
#include "game/settings/GameModeParams.h"
#include "platform/win32/Win32Types.h"

class CCampaignEntry;
class CXxxMemStream;
class IPropertyArchive;

inline constexpr DWORD PROFILE_OK = 0x00048000u;
inline constexpr DWORD PROFILE_E_NONAME = 0x80048003u;      // the current profile's name is invalid
inline constexpr DWORD PROFILE_E_NOSOURCE = 0x8004800Cu;    // the source of a copy was not found
inline constexpr DWORD PROFILE_E_BADNAME = 0x8004800Du;
inline constexpr DWORD PROFILE_E_NAMEUSED = 0x8004800Eu;
inline constexpr DWORD PROFILE_E_WRITE = 0x80048805u;
inline constexpr DWORD PROFILE_E_NOTFOUND = 0x80048806u;
inline constexpr DWORD PROFILE_E_DELETE = 0x80048809u;
inline constexpr DWORD PROFILE_E_COPY = 0x8004880Au;
inline constexpr DWORD PROFILE_E_RENAME = 0x8004880Bu;
inline constexpr DWORD PROFILE_E_FORMAT = 0x80048811u;
inline constexpr DWORD PROFILE_E_MKDIR = 0x80048819u;
inline constexpr DWORD PROFILE_E_RMDIR = 0x8004881Au;

inline constexpr int kProfileNameChars = 60;
// The name of the profile that start-up makes in a save folder without any.
inline constexpr char kFirstProfileName[] = "Player";
inline constexpr int kProfileNickSize = 31;
inline constexpr int kProfileEMailSize = 51;
inline constexpr int kProfilePasswordSize = 31;
// The stored account value: four random bytes, the text with its zero and
// filler.
inline constexpr int kProfileAccountValueSize = 39;
inline constexpr int kCampaignDataTitleSize = 32;
// StageCompleted of an entry not yet decided, and of an open first stage.
inline constexpr LONG kStageUndecided = -2;
inline constexpr LONG kStageFirstOpen = -1;

// The data that a campaign's triggers keep from one stage to the next: it
// writes itself into the stream or reads itself back, by the stream's mode.
class ICampaignTriggerData {
 public:
  virtual ~ICampaignTriggerData() = default;
  virtual void Serialize(CXxxMemStream& stream) = 0;
};

// One campaign (or catalogue node) of the progress tree.
struct CCampaignData {
  CCampaignData() = default;
  CCampaignData(const CCampaignData&) = delete;
  CCampaignData& operator=(const CCampaignData&) = delete;
  std::unique_ptr<CCampaignData> Clone() const;

  char Title[kCampaignDataTitleSize] = {};
  GUID Uuid = {};
  bool Started = false;
  LONG StageCompleted = kStageUndecided;
  std::vector<BYTE> TriggerData;
  std::vector<std::unique_ptr<CCampaignData>> Children;
};
using CCampaignDataArray = std::vector<std::unique_ptr<CCampaignData>>;

class CPlayerProfile;
// Called for every profile of the save folder; false stops the enumeration.
using PFNENUMPROFILES = bool (*)(const CPlayerProfile& profile, void* userData);

class CPlayerProfile {
 public:
  CPlayerProfile() = default;
  CPlayerProfile(const CPlayerProfile&) = delete;
  CPlayerProfile& operator=(const CPlayerProfile&) = delete;

  // 1 to 60 characters, at least one above blank.
  static bool IsValidName(const char* pszName);
  // "<save folder>Profile<N+1>\" with N the largest number of the profile
  // folders there (0 when none).
  static std::string NewProfileFolder();
  static void EnumProfiles(PFNENUMPROFILES callback, void* userData);
  // Exactly this name (case matters); copied into pProfile when given.
  static bool Find(const char* pszName, CPlayerProfile* pProfile);

  // Reads the profile of the folder (empty: the default profile of the
  // data files). Throws CVrnFileException: 0x80048811 for an archive
  // without a valid name or without "Uuid", 0x80048806 when neither
  // archive nor "Profile.txt" exists; errors of the archives pass on.
  void Load();
  // Reads one profile archive that is already open: the values of the
  // profile table in any order. The caller checks what must be there.
  // True when a "Uuid" value was among them.
  bool ReadArchive(IPropertyArchive& archive);
  // Reads an archive held in memory ("bin" or "xml" form), with the checks
  // of Load (the default profile when bDefault).
  void LoadFromMemory(const void* pData, DWORD dwSize, bool bXml, bool bDefault);
  void ReadProfileTxt();
  // Writes "Profile.bin" through a temporary file and removes "Profile.xml".
  void Save();
  void WriteArchive(IPropertyArchive& archive) const;
  DWORD SaveAll();
  void CreateSaveFolders();
  static void DeleteFolder(const char* pszFolder);
  void ExecScripts();
  void CopyFrom(const CPlayerProfile& source);
  static void CreateFiles(const char* pszFolder, const char* pszSource);

  // Operations on the profiles of the save folder and the current one.
  static DWORD Select(const char* pszName);
  // Start-up's choice: the profile of that name when it can be selected,
  // else the first profile of the save folder. A save folder without any
  // profile gets its first one, kFirstProfileName made from the default
  // profile's files, so that the running game has a folder for its saved
  // games. Only when none can be made (no save folder, a folder that
  // cannot be written) is the default profile selected.
  static DWORD SelectAtStartup(const char* pszName);
  static DWORD Reload();
  static DWORD Create(const char* pszSource, const char* pszName);
  static DWORD Rename(const char* pszOld, const char* pszNew);
  static DWORD Delete(const char* pszName);

  // Campaign progress.
  CCampaignData* FindCampaignData(const GUID& uuid, CCampaignDataArray* pArray = nullptr);
  CCampaignData* AddCampaignData(const CCampaignEntry* pNode);
  bool IsStageReachedById(const GUID& campaign, int iStage);
  bool IsStageReached(const CCampaignEntry* pStage);
  bool IsStageCompleted(const CCampaignEntry* pStage);
  int GetReachableStageCount(const CCampaignEntry* pCampaign);
  int GetCompletedStageCount(const CCampaignEntry* pCampaign);
  bool IsCampaignCompleted(const CCampaignEntry* pCampaign);
  bool IsCampaignStarted(const CCampaignEntry* pNode);
  void SetCampaignStarted(const CCampaignEntry* pNode);
  void SetStageReached(const CCampaignEntry* pStage);
  void SetStageCompleted(const CCampaignEntry* pStage);
  void StoreTriggerData(const CCampaignEntry* pCampaign, ICampaignTriggerData* pData);
  bool LoadTriggerData(const CCampaignEntry* pCampaign, ICampaignTriggerData* pData);
  void SerializeCampaignData(IPropertyArchive& archive, const CCampaignDataArray* pArray = nullptr) const;
  void ReadCampaignData(IPropertyArchive& archive, CCampaignDataArray* pArray = nullptr);

  const std::string& GetFolder() const { return m_strFolder; }
  void SetFolder(const char* pszFolder) { m_strFolder = pszFolder != nullptr ? pszFolder : ""; }
  const char* GetName() const { return m_szName; }
  void SetName(const char* pszName);
  bool IsDefault() const { return m_strFolder.empty(); }
  DWORD GetReadLimit() const { return m_dwReadLimit; }
  CCampaignDataArray& GetCampaignData() { return m_CampaignData; }
  GameModeParams& GetStartParams() { return m_StartParams; }
  const GameModeParams& GetStartParams() const { return m_StartParams; }
  const char* GetNick() const { return m_szNick; }
  const char* GetEMail() const { return m_szEMail; }
  // The account password: only ever read from an older profile; it is not
  // written again.
  const char* GetPassword() const { return m_szPassword; }
  void SetAccount(const char* pszNick, const char* pszEMail);

  GUID Uuid = {};

  // The display-mode-change request that a selection raises when
  // ui_Resolution is not the display's width; the caller clears it.
  static bool s_bDisplayModeChange;

 private:
  void ReadAccount(IPropertyArchive& archive);
  CCampaignData* EntryOf(const CCampaignEntry* pNode, bool bCreate);
  LONG ResolvedStage(CCampaignData* pEntry, const CCampaignEntry* pCampaign);

  std::string m_strFolder;
  char m_szName[kProfileNameChars + 1] = {};
  CCampaignDataArray m_CampaignData;
  GameModeParams m_StartParams;
  char m_szNick[kProfileNickSize] = {};
  char m_szEMail[kProfileEMailSize] = {};
  char m_szPassword[kProfilePasswordSize] = {};
  // The size of the data being read: no value read from it is larger.
  DWORD m_dwReadLimit = kArchiveBytesDefaultLimit;
};

// The current profile.
extern CPlayerProfile g_PlayerProfile;

// The campaign of a catalogue node: the node when its Type is 0 or it has
// no parent, else the nearest node above of Type 0, else the top node.
const CCampaignEntry* XxxCampaignOfNode(const CCampaignEntry* pNode);

// The guarded forms of the progress values (documented in docs/formats.md).
DWORD XxxGuardStageValue(LONG stage, const GUID& uuid, BYTE random);
// True with the stage when the word fits the Uuid.
bool XxxUnguardStageValue(DWORD word, const GUID& uuid, LONG* pStage);
std::vector<BYTE> XxxGuardTriggerData(const std::vector<BYTE>& data, const GUID& uuid, DWORD random);
// True with the data when the bytes are at least 8 long and the check holds.
bool XxxUnguardTriggerData(const BYTE* pBytes, DWORD dwSize, const GUID& uuid, std::vector<BYTE>* pData);
// The account value: 39 bytes keyed with the nickname and the e-mail text.
void XxxScrambleAccountValue(const char* pszText, const char* pszNick, const char* pszEMail, DWORD random,
                             BYTE (&out)[kProfileAccountValueSize]);
// The text of a value of exactly 39 bytes, cut to the buffer.
void XxxUnscrambleAccountValue(const BYTE (&value)[kProfileAccountValueSize], const char* pszNick,
                               const char* pszEMail, char* pszText, int iTextSize);

// The campaign whose progress keeps the scenario triggers' campaign record
// while its stages are played: the triggers' save hands the record to the
// profile's StoreTriggerData of that campaign, their load reads it back
// through LoadTriggerData. A null profile or campaign stops the handing.
void SetCampaignTriggerTarget(CPlayerProfile* pProfile, const CCampaignEntry* pCampaign);
