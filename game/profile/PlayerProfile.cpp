/*
 * Finds, loads, saves and switches player profiles kept in numbered folders of the save folder.
 * The name is stored inside the profile's file, so a lookup reads folder after folder in number
 * order until one matches. Loading tries the binary archive, then XML, then plain text; saving
 * writes binary only. The inner steps throw, while the operations that select, create, rename or
 * delete catch CXxxException and return its code. A selection fills a local profile, runs its
 * scripts and only then copies it into the shared g_PlayerProfile.
 */
#include "game/profile/PlayerProfile.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/containers/TextUtilities.h"
#include "core/errors/XxxException.h"
#include "core/errors/XxxLog.h"
#include "core/system/Paths.h"
#include "files/AtomicFile.h"
#include "files/Console.h"
#include "files/FileUtils.h"
#include "files/MemoryStream.h"
#include "files/PropertyArchive.h"
#include "files/VrnFileException.h"
#include "game/session/GameControlCalls.h"
#include "game/startup/StartupState.h"
#include "gamedata/tables/GameData.h"

CPlayerProfile g_PlayerProfile;
bool CPlayerProfile::s_bDisplayModeChange = false;

namespace {

// Ids count within their block: 100, 200 and 300 are name, Uuid and start parameters at the top
// level, but nick, e-mail and password inside the account block. Zero cannot be used as an id
// because it ends both read loops.
enum : DWORD {
  kProfileIdName = 100,
  kProfileIdUuid = 200,
  kProfileIdStartParams = 300,
  kProfileIdAccount = 400,
  kProfileIdCampaignData = 1000,
  kProfileIdNick = 100,
  kProfileIdEMail = 200,
  kProfileIdPassword = 300,
};

constexpr char kProfilePrefix[] = "Profile";
constexpr char kDefaultProfileFolder[] = "DefaultProfile\\";
// Neither a profile archive nor its text form is bigger than this; a larger
// file is not read into memory.
constexpr std::uintmax_t kProfileFileLimit = 16u * 1024u * 1024u;

// Cuts the text to iSize - 1 characters and always ends it with a zero; a null text becomes an
// empty one.
void CopyText(char* pDest, int iSize, const char* pszText) {
  std::snprintf(pDest, static_cast<size_t>(iSize), "%s", pszText != nullptr ? pszText : "");
}

std::string SaveFolder() { return g_Startup.szSavePath; }

// The number of a profile folder's name ("Profile" and decimal digits
// only), or -1.
long long ProfileNumber(const std::string& name) {
  const size_t prefix = sizeof(kProfilePrefix) - 1;
  // One to nine digits may follow the prefix, which keeps the number far from overflow.
  // "Profile12" gives 12 and "profile007" gives 7, while "Profile" and "Profile1234567890" give
  // -1.
  if (name.size() <= prefix || name.size() > prefix + 9) return -1;
  if (strncasecmp(name.c_str(), kProfilePrefix, prefix) != 0) return -1;
  long long n = 0;
  for (size_t i = prefix; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return -1;
    n = n * 10 + (name[i] - '0');
  }
  return n;
}

// The profile folders of the save folder in the order of their numbers.
std::vector<std::pair<long long, std::string>> ProfileFolders() {
  std::vector<std::pair<long long, std::string>> folders;
  const std::string save = SaveFolder();
  if (save.empty()) return folders;
  std::error_code error;
  std::filesystem::directory_iterator it(XxxHostPath(save.c_str()), error);
  if (error) return folders;
  for (const auto& entry : it) {
    std::error_code kind;
    if (!entry.is_directory(kind)) continue;
    const std::string name = entry.path().filename().string();
    const long long n = ProfileNumber(name);
    if (n >= 0) folders.emplace_back(n, save + name + "\\");
  }
  // Sorting by number puts Profile2 before Profile10; equal numbers, as in Profile1 and Profile01,
  // fall back to the path. This order decides which of two profiles of the same name Find returns
  // and which one start-up tries first.
  std::sort(folders.begin(), folders.end());
  return folders;
}

// A file of the user's folder, whole; false when it is missing, a folder or
// too big to be a profile file.
bool ReadUserFile(const std::string& path, std::vector<BYTE>& bytes) {
  const std::string host = XxxHostPath(path.c_str());
  std::error_code error;
  if (!std::filesystem::is_regular_file(host, error)) return false;
  const std::uintmax_t size = std::filesystem::file_size(host, error);
  if (error || size > kProfileFileLimit) return false;
  std::ifstream in(host, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

void SetHostMode(const std::string& path, mode_t mode) { ::chmod(XxxHostPath(path.c_str()).c_str(), mode); }

// A quote in the folder would close the quoted path early and leave the rest to be read as console
// text. Callers leave the command out for such a folder.
bool MayRunFolder(const std::string& folder) {
  // The paths go into a console line in quotes.
  return folder.find('"') == std::string::npos;
}

// Does not test g_pConsole; ExecScripts has done so before it gets here.
void RunDataScript(const char* pszName) {
  if (g_GameData.m_pRoot == nullptr) return;
  g_pConsole->ExecFileFromArchive(g_GameData.m_pRoot, "%s%s", kDefaultProfileFolder, pszName);
}

void WriteGuidText(IPropertyArchive& archive, DWORD id, const char* key, const GUID& uuid) {
  char text[XXX_GUID_TEXT_SIZE];
  XxxFormatGuid(uuid, text, sizeof(text));
  archive.WriteString(id, key, text);
}

// The profile that Find copies out of an enumeration.
struct SFindProfile {
  const char* pszName;
  // Null when the caller only asks whether the name exists.
  CPlayerProfile* pProfile;
  bool bFound;
};

bool FindCallback(const CPlayerProfile& profile, void* userData) {
  auto* find = static_cast<SFindProfile*>(userData);
  // True means go on to the next profile, so the first match ends the enumeration.
  if (std::strcmp(profile.GetName(), find->pszName) != 0) return true;
  find->bFound = true;
  // The profile handed in lives only for this call, so it has to be copied, not pointed to.
  if (find->pProfile != nullptr) find->pProfile->CopyFrom(profile);
  return false;
}

void SetLastUserProfile(const char* pszName) {
  if (g_pConsole == nullptr || !g_Startup.commandLine.bRememberProfile) return;
  const int index = g_pConsole->FindVariable("g_LastUserProfile");
  if (index > 0) g_pConsole->SetVariableText(index, pszName);
}

DWORD CodeOf(CXxxException& e) { return e.GetCode(); }

bool FirstNameCallback(const CPlayerProfile& profile, void* userData) {
  *static_cast<std::string*>(userData) = profile.GetName();
  return false;
}

}  // namespace

// ------------------------------------------------------------------ record

bool CPlayerProfile::IsValidName(const char* pszName) {
  if (pszName == nullptr) return false;
  const size_t length = std::strlen(pszName);
  if (length < 1 || length > static_cast<size_t>(kProfileNameChars)) return false;
  // The cast makes bytes from 0x80 up count as above blank even where char is signed, so a name
  // made only of such bytes is valid. Spaces and control characters alone are not: "   " fails, "
  // a" passes.
  for (size_t i = 0; i < length; ++i)
    if (static_cast<unsigned char>(pszName[i]) > ' ') return true;
  return false;
}

void CPlayerProfile::SetName(const char* pszName) { CopyText(m_szName, sizeof(m_szName), pszName); }

void CPlayerProfile::SetAccount(const char* pszNick, const char* pszEMail) {
  CopyText(m_szNick, sizeof(m_szNick), pszNick);
  CopyText(m_szEMail, sizeof(m_szEMail), pszEMail);
}

void CPlayerProfile::CopyFrom(const CPlayerProfile& source) {
  // Without this test the clear below would empty the source as well.
  if (&source == this) return;
  m_strFolder = source.m_strFolder;
  std::memcpy(m_szName, source.m_szName, sizeof(m_szName));
  Uuid = source.Uuid;
  // Destroys the old progress tree, so CCampaignData pointers taken from this profile earlier are
  // no longer valid. The clones give each profile a tree of its own.
  m_CampaignData.clear();
  for (const auto& entry : source.m_CampaignData) m_CampaignData.push_back(entry->Clone());
  m_StartParams.CopyFrom(source.m_StartParams);
  std::memcpy(m_szNick, source.m_szNick, sizeof(m_szNick));
  std::memcpy(m_szEMail, source.m_szEMail, sizeof(m_szEMail));
  std::memcpy(m_szPassword, source.m_szPassword, sizeof(m_szPassword));
}

// ------------------------------------------------------------------ folders

std::string CPlayerProfile::NewProfileFolder() {
  // Gaps are not filled: Profile1 and Profile7 lead to Profile8, and an empty save folder to
  // Profile1. The folder is only named here, not made.
  long long largest = 0;
  for (const auto& [n, folder] : ProfileFolders()) largest = std::max(largest, n);
  char name[64];
  std::snprintf(name, sizeof(name), "%s%llu\\", kProfilePrefix, static_cast<unsigned long long>(largest + 1));
  return SaveFolder() + name;
}

void CPlayerProfile::EnumProfiles(PFNENUMPROFILES callback, void* userData) {
  if (callback == nullptr) return;
  // Each folder is read from disk anew, so changes to g_PlayerProfile that were not saved do not
  // show here.
  for (const auto& [n, folder] : ProfileFolders()) {
    CPlayerProfile profile;
    profile.SetFolder(folder.c_str());
    try {
      profile.Load();
    } catch (CXxxException& e) {
      XxxLog("WARNING: the profile in %s cannot be read and is left out [%#010x]", folder.c_str(),
             static_cast<unsigned>(e.GetCode()));
      // One unreadable folder must not hide the profiles that come after it.
      continue;
    }
    if (!IsValidName(profile.GetName())) continue;
    if (!callback(profile, userData)) return;
  }
}

bool CPlayerProfile::Find(const char* pszName, CPlayerProfile* pProfile) {
  if (pszName == nullptr) return false;
  // pProfile is written only on a match; after a false result it holds what it held before.
  SFindProfile find{pszName, pProfile, false};
  EnumProfiles(FindCallback, &find);
  return find.bFound;
}

void CPlayerProfile::CreateSaveFolders() {
  const std::string folders[] = {m_strFolder, m_strFolder + "SavedGame\\Singleplayer",
                                 m_strFolder + "SavedGame\\Multiplayer"};
  for (const std::string& folder : folders) {
    // The profile folder comes first in the list, so an empty m_strFolder throws before the two
    // SavedGame paths, which would then be relative, are created.
    if (folder.empty() || XxxFailed(XxxCreatePath(folder.c_str()))) throw CVrnFileException(PROFILE_E_MKDIR, folder.c_str());
    SetHostMode(folder, 0700);
  }
  // SavedGame is only a parent of the two paths above and is not in the list, so it gets its
  // owner-only mode separately.
  SetHostMode(m_strFolder + "SavedGame", 0700);
}

void CPlayerProfile::DeleteFolder(const char* pszFolder) {
  // The default profile's folder is the empty string, so it leads to no deletion.
  if (pszFolder == nullptr || pszFolder[0] == '\0') return;
  // A folder that is still there counts as a failure even when the deletion reported success.
  if (XxxFailed(XxxDeleteTree(pszFolder, true)) || XxxIsDirectory(pszFolder))
    throw CVrnFileException(PROFILE_E_RMDIR, pszFolder);
}

void CPlayerProfile::CreateFiles(const char* pszFolder, const char* pszSource) {
  const std::string folder = pszFolder != nullptr ? pszFolder : "";
  CPlayerProfile source;
  // An unknown source throws before anything is copied. With a null source Find is not called and
  // the files come from the game data.
  if (pszSource != nullptr && !Find(pszSource, &source)) throw CXxxException(PROFILE_E_NOSOURCE);
  for (const char* name : {"Startup.con", "Config.con", "SavedGame"}) {
    const std::string target = folder + name;
    if (pszSource == nullptr) {
      std::vector<BYTE> bytes;
      if (!g_GameData.ReadDataFile((std::string(kDefaultProfileFolder) + name).c_str(), bytes)) continue;
      try {
        CAtomicFile file(target.c_str());
        file.Open();
        file.GetStream()->Write(bytes.data(), static_cast<int>(bytes.size()));
        // The mode is set on the temporary file, so the target has owner-only access from the
        // moment Commit puts it in place.
        SetHostMode(file.GetTemporaryPath(), 0600);
        file.Commit();
      } catch (CVrnFileException&) {
        throw CVrnFileException(PROFILE_E_WRITE, target.c_str());
      }
      continue;
    }
    const std::string from = source.GetFolder() + name;
    // A source need not have all three; what it lacks is left out of the new profile too.
    if (!XxxFileExists(from.c_str()) && !XxxIsDirectory(from.c_str())) continue;
    if (XxxFailed(XxxCopyTree(from.c_str(), target.c_str()))) throw CVrnFileException(PROFILE_E_COPY, from.c_str());
  }
}

// ------------------------------------------------------------------ reading

bool CPlayerProfile::ReadArchive(IPropertyArchive& archive) {
  bool bUuid = false;
  for (DWORD id = archive.ReadNextId(); id != 0; id = archive.ReadNextId()) {
    switch (id) {
      case kProfileIdName: archive.ReadText(m_szName, sizeof(m_szName)); break;
      case kProfileIdUuid: {
        char text[XXX_GUID_TEXT_SIZE];
        archive.ReadText(text, sizeof(text));
        // A Uuid that does not parse is replaced by a new one and still counts as present, so
        // LoadFromMemory refuses only an archive without any Uuid value.
        if (!XxxParseGuid(&Uuid, text)) Uuid = XxxNewGuid();
        bUuid = true;
        break;
      }
      case kProfileIdStartParams: m_StartParams.Load(archive, m_dwReadLimit); break;
      case kProfileIdAccount: ReadAccount(archive); break;
      case kProfileIdCampaignData: ReadCampaignData(archive, nullptr); break;
      default: archive.Skip(); break;
    }
  }
  return bUuid;
}

void CPlayerProfile::ReadAccount(IPropertyArchive& archive) {
  BYTE value[kProfileAccountValueSize] = {};
  bool bPassword = false;
  for (DWORD id = archive.ReadNextId(); id != 0; id = archive.ReadNextId()) {
    switch (id) {
      case kProfileIdNick: archive.ReadText(m_szNick, sizeof(m_szNick)); break;
      case kProfileIdEMail: archive.ReadText(m_szEMail, sizeof(m_szEMail)); break;
      case kProfileIdPassword:
        // Only a value of exactly 39 bytes is taken; another size is skipped, and a short read
        // leaves bPassword false.
        if (archive.GetDataSize() == kProfileAccountValueSize) {
          bPassword = archive.ReadData(value, sizeof(value)) == sizeof(value);
        } else {
          archive.Skip();
        }
        break;
      default: archive.Skip(); break;
    }
  }
  // The password is keyed with nick and e-mail, and the values may come in any order, so it is
  // decoded only after the whole block has been read.
  if (bPassword) XxxUnscrambleAccountValue(value, m_szNick, m_szEMail, m_szPassword, sizeof(m_szPassword));
}

void CPlayerProfile::LoadFromMemory(const void* pData, DWORD dwSize, bool bXml, bool bDefault) {
  const char* what = bXml ? "Profile.xml" : "Profile.bin";
  const std::string file = (bDefault ? std::string(kDefaultProfileFolder) : m_strFolder) + what;
  CMemoryStream stream;
  stream.OpenRead(pData, static_cast<int>(dwSize));
  // Must be set before ReadArchive, which passes it on as the limit for the start parameters.
  m_dwReadLimit = dwSize;
  bool bUuid = false;
  if (bXml) {
    CXmlPropertyArchive archive(&stream);
    archive.GetArchive().SetName(file.c_str());
    archive.BeginRead();
    bUuid = ReadArchive(archive);
  } else {
    CBinPropertyArchive archive(&stream);
    if (archive.BeginRead()) throw CVrnFileException(PROFILE_E_FORMAT, file.c_str());
    bUuid = ReadArchive(archive);
  }
  if (bDefault) {
    // The blank name marks the default profile: ExecScripts, SaveAll and Reload tell it apart by
    // IsValidName. It returns before the check below, so its archive may lack a name or Uuid.
    m_szName[0] = '\0';
    return;
  }
  // The fields are already filled when this throws, and values absent from an archive keep what
  // the object held. Load into a fresh profile and drop it on failure, as EnumProfiles does.
  if (!bUuid || !IsValidName(m_szName)) throw CVrnFileException(PROFILE_E_FORMAT, file.c_str());
}

void CPlayerProfile::Load() {
  const bool bDefault = m_strFolder.empty();
  // The first form found decides. A damaged Profile.bin throws and does not fall back to
  // Profile.xml, but one over the size limit counts as not found and the next form is tried.
  for (bool bXml : {false, true}) {
    std::vector<BYTE> bytes;
    const char* name = bXml ? "Profile.xml" : "Profile.bin";
    const bool found = bDefault ? g_GameData.ReadDataFile((std::string(kDefaultProfileFolder) + name).c_str(), bytes)
                                : ReadUserFile(m_strFolder + name, bytes);
    if (!found) continue;
    LoadFromMemory(bytes.data(), static_cast<DWORD>(bytes.size()), bXml, bDefault);
    return;
  }
  ReadProfileTxt();
}

void CPlayerProfile::ReadProfileTxt() {
  const bool bDefault = m_strFolder.empty();
  const std::string file = (bDefault ? std::string(kDefaultProfileFolder) : m_strFolder) + "Profile.txt";
  std::vector<BYTE> bytes;
  const bool found = bDefault ? g_GameData.ReadDataFile(file.c_str(), bytes) : ReadUserFile(file, bytes);
  if (!found) throw CVrnFileException(PROFILE_E_NOTFOUND, file.c_str());
  std::string text(bytes.begin(), bytes.end());
  char name[kProfileNameChars + 1] = {};
  char unused[41] = {};
  char guid[XXX_GUID_TEXT_LENGTH + 1] = {};
  // The widths are one less than the buffers, so the 60 must follow kProfileNameChars. White space
  // in the format matches any run of white space, so either kind of line end works. The second
  // word is dropped but must be there, since fewer than three words are a format error.
  if (std::sscanf(text.c_str(), "%60s\r\n%40s\r\n%36s", name, unused, guid) < 3)
    throw CVrnFileException(PROFILE_E_FORMAT, file.c_str());
  SetName(bDefault ? "" : name);
  if (!XxxParseGuid(&Uuid, guid)) Uuid = XxxNewGuid();
}

// ------------------------------------------------------------------ writing

void CPlayerProfile::WriteArchive(IPropertyArchive& archive) const {
  archive.WriteString(kProfileIdName, "Name", m_szName);
  // Always written, because LoadFromMemory refuses a user's archive without it.
  WriteGuidText(archive, kProfileIdUuid, "Uuid", Uuid);
  archive.BeginBlock(kProfileIdStartParams, "SingleplayerStartParams");
  m_StartParams.Save(archive);
  archive.EndBlock();
  SerializeCampaignData(archive, nullptr);
  // The password stays out of the file: kept there it could be read back by
  // anyone who can read the folder.
  if (m_szNick[0] != '\0' || m_szEMail[0] != '\0') {
    archive.BeginBlock(kProfileIdAccount, "NetAccount");
    archive.WriteString(kProfileIdNick, "Nick", m_szNick);
    archive.WriteString(kProfileIdEMail, "EMail", m_szEMail);
    archive.EndBlock();
  }
}

void CPlayerProfile::Save() {
  // The default profile has no folder, so saving it quietly does nothing.
  if (m_strFolder.empty()) return;
  CMemoryStream stream;
  // The whole archive is built in memory first, so an error while writing its values leaves the
  // existing file untouched.
  stream.OpenWrite(0x1000, 0x1000);
  CBinPropertyArchive archive(&stream);
  archive.BeginWrite();
  WriteArchive(archive);
  archive.Close();
  const std::string target = m_strFolder + "Profile.bin";
  CAtomicFile file(target.c_str());
  file.Open();
  file.GetStream()->Write(stream.GetBuffer(), stream.GetSize());
  SetHostMode(file.GetTemporaryPath(), 0600);
  try {
    // Only a failure of Commit becomes PROFILE_E_RENAME; errors from Open and Write pass on
    // unchanged.
    file.Commit();
  } catch (CVrnFileException&) {
    throw CVrnFileException(PROFILE_E_RENAME, target.c_str());
  }
  // The password read from an older file is gone once the file is written.
  m_szPassword[0] = '\0';
  const std::string xml = m_strFolder + "Profile.xml";
  // Removed only once Profile.bin is in place, so one readable form is there throughout. Should
  // the XML file remain, Load still prefers the binary one.
  if (XxxFileExists(xml.c_str())) DeleteFileForced(xml.c_str());
}

DWORD CPlayerProfile::SaveAll() {
  if (!IsValidName(m_szName)) return PROFILE_E_NONAME;
  try {
    CreateSaveFolders();
    Save();
    // Without a console, or with a quote in the path, the console settings are not saved and the
    // result is still PROFILE_OK. If SaveConfig fails, the profile itself has already been
    // written.
    if (g_pConsole != nullptr && MayRunFolder(m_strFolder)) {
      const DWORD saved = g_pConsole->Execute("SaveConfig \"%sConfig\"", m_strFolder.c_str());
      if (XxxFailed(saved)) return saved;
    }
  } catch (CXxxException& e) {
    return CodeOf(e);
  }
  // PROFILE_OK is 0x00048000, not zero, so results are tested with XxxFailed.
  return PROFILE_OK;
}

// The order sets precedence: the script shared by all profiles, then the game's hotkeys, then the
// profile's Config and last its Startup, so later scripts can override earlier ones.
void CPlayerProfile::ExecScripts() {
  if (g_pConsole == nullptr) return;
  const std::string save = SaveFolder();
  if (MayRunFolder(save)) g_pConsole->ExecuteAsUser("Exec \"%sAllProfiles\\Startup\"", save.c_str());
  // The bracket covers the game's hotkeys alone; binds made by the Config and Startup scripts
  // below are not set as defaults.
  g_pConsole->BeginDefaultBinds();
  RunDataScript("Hotkeys");
  g_pConsole->EndDefaultBinds();
  if (IsValidName(m_szName)) {
    if (!MayRunFolder(m_strFolder)) return;
    g_pConsole->ExecuteAsUser("Exec \"%sConfig\"", m_strFolder.c_str());
    g_pConsole->ExecuteAsUser("Exec \"%sStartup\"", m_strFolder.c_str());
  } else {
    RunDataScript("Config");
    RunDataScript("Startup");
  }
}

// ------------------------------------------------------------------ operations

DWORD CPlayerProfile::Select(const char* pszName) {
  try {
    CPlayerProfile profile;
    if (pszName != nullptr) {
      if (!IsValidName(pszName)) return PROFILE_E_BADNAME;
      // The current profile is not read again and its scripts do not run again; Reload does that.
      if (std::strcmp(pszName, g_PlayerProfile.GetName()) == 0) return PROFILE_OK;
      if (!Find(pszName, &profile)) return PROFILE_E_NOTFOUND;
    } else {
      try {
        profile.Load();
      } catch (CXxxException&) {
        // The default profile is the last resort of SelectAtStartup, so missing or damaged files
        // must not stop it from being selected.
        XxxLog("INFO: the default profile's files cannot be read; it starts empty");
      }
    }
    // Runs before the copy, so if a script step throws, g_PlayerProfile is still the previous
    // profile.
    profile.ExecScripts();
    g_PlayerProfile.CopyFrom(profile);
    if (pszName != nullptr) SetLastUserProfile(pszName);
    if (g_pConsole != nullptr) {
      const int index = g_pConsole->FindVariable("ui_Resolution");
      // The scripts may just have changed ui_Resolution: 1024 on a display 1920 wide raises the
      // request. An equal width leaves the flag as it was and does not clear it.
      if (index > 0 && static_cast<int>(g_pConsole->GetVariableFloat(index)) != GameControlCalls().GetDesktopWidth())
        s_bDisplayModeChange = true;
    }
  } catch (CXxxException& e) {
    return CodeOf(e);
  }
  return PROFILE_OK;
}

DWORD CPlayerProfile::SelectAtStartup(const char* pszName) {
  // A null name is not valid, so it goes straight on to the first profile.
  if (IsValidName(pszName) && !XxxFailed(Select(pszName))) return PROFILE_OK;
  std::string first;
  EnumProfiles(FirstNameCallback, &first);
  // If "Ann" is in Profile2 and "Bob" in Profile10, a request for the unknown "Cid" ends with
  // "Ann".
  if (!first.empty() && !XxxFailed(Select(first.c_str()))) return PROFILE_OK;
  // A profile is made only when none could be read. If one was found but could not be selected,
  // the default profile is used instead.
  if (first.empty()) {
    const DWORD created = Create(nullptr, kFirstProfileName);
    if (!XxxFailed(created)) {
      XxxLog("INFO: the save folder had no profile; \"%s\" was made", kFirstProfileName);
      const DWORD selected = Select(kFirstProfileName);
      if (!XxxFailed(selected)) return PROFILE_OK;
    } else {
      XxxLog("WARNING: no profile can be made in the save folder [%#010x]", static_cast<unsigned>(created));
    }
  }
  return Select(nullptr);
}

DWORD CPlayerProfile::Reload() {
  if (!IsValidName(g_PlayerProfile.GetName())) return PROFILE_E_NONAME;
  try {
    CPlayerProfile profile;
    // Reads the files again, so changes to the current profile that were not saved are lost.
    if (!Find(g_PlayerProfile.GetName(), &profile)) return PROFILE_E_NOTFOUND;
    profile.ExecScripts();
    g_PlayerProfile.CopyFrom(profile);
  } catch (CXxxException& e) {
    return CodeOf(e);
  }
  return PROFILE_OK;
}

DWORD CPlayerProfile::Create(const char* pszSource, const char* pszName) {
  if (!IsValidName(pszName)) return PROFILE_E_BADNAME;
  if (Find(pszName, nullptr)) return PROFILE_E_NAMEUSED;
  // Profiles live in the save folder only, never beside the working folder.
  if (SaveFolder().empty()) return PROFILE_E_MKDIR;
  std::string folder;
  bool bMade = false;
  try {
    CPlayerProfile profile;
    // Find copies the whole source, so the new profile starts with its progress, start parameters
    // and account.
    if (pszSource != nullptr && !Find(pszSource, &profile)) throw CXxxException(PROFILE_E_NOSOURCE);
    profile.SetName(pszName);
    // The copied Uuid is replaced, otherwise source and copy would share one identity.
    profile.Uuid = XxxNewGuid();
    folder = NewProfileFolder();
    // Find also copied the source's folder; without this line Save would overwrite the source's
    // own file.
    profile.SetFolder(folder.c_str());
    // Only a folder this call made is removed again.
    bMade = !XxxFileExists(folder.c_str()) && !XxxIsDirectory(folder.c_str());
    profile.CreateSaveFolders();
    profile.Save();
    CreateFiles(folder.c_str(), pszSource);
  } catch (CXxxException& e) {
    const DWORD code = CodeOf(e);
    try {
      // A failure to clean up is swallowed so that the caller gets the code of the first error.
      if (bMade) DeleteFolder(folder.c_str());
    } catch (CXxxException&) {
    }
    return code;
  }
  return PROFILE_OK;
}

DWORD CPlayerProfile::Rename(const char* pszOld, const char* pszNew) {
  if (!IsValidName(pszNew)) return PROFILE_E_BADNAME;
  if (pszOld != nullptr && std::strcmp(pszOld, pszNew) == 0) return PROFILE_OK;
  if (Find(pszNew, nullptr)) return PROFILE_E_NAMEUSED;
  try {
    // Without an old name the current profile is renamed.
    if (IsValidName(g_PlayerProfile.GetName()) &&
        (pszOld == nullptr || std::strcmp(g_PlayerProfile.GetName(), pszOld) == 0)) {
      // The live object is renamed and saved, not a copy from disk, so its other unsaved changes
      // are written too. The folder keeps its number; only the stored name changes.
      g_PlayerProfile.SetName(pszNew);
      g_PlayerProfile.Save();
      if (pszOld != nullptr) SetLastUserProfile(pszNew);
      return PROFILE_OK;
    }
    CPlayerProfile profile;
    // A null old name gets here only when the current profile has no valid name, so there is
    // nothing to rename.
    if (pszOld == nullptr || !Find(pszOld, &profile)) return PROFILE_E_NOTFOUND;
    profile.SetName(pszNew);
    profile.Save();
  } catch (CXxxException& e) {
    return CodeOf(e);
  }
  return PROFILE_OK;
}

DWORD CPlayerProfile::Delete(const char* pszName) {
  if (!IsValidName(pszName)) return PROFILE_E_BADNAME;
  try {
    CPlayerProfile profile;
    if (!Find(pszName, &profile)) return PROFILE_E_NOTFOUND;
    // Removes the whole folder, with the profile's scripts and saved games.
    DeleteFolder(profile.GetFolder().c_str());
    // Switches to the default profile, since g_PlayerProfile would otherwise keep pointing to a
    // folder that is gone. If the deletion throws, this is not reached and the current profile
    // stays.
    if (std::strcmp(g_PlayerProfile.GetName(), pszName) == 0) return Select(nullptr);
  } catch (CXxxException& e) {
    return CodeOf(e);
  }
  return PROFILE_OK;
}
