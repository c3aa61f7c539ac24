/*
 * Turns short names into candidate paths in the data folder and asks the root for them in order of
 * preference, so that a specific file hides a general one. Exists and Open of a source walk the
 * same candidates in the same order; Open stops at the first item it gets. The root is looked up
 * anew for each request through the shared pointer, and while it is null the lookups answer false
 * or null. In the language and folder sources, scenario names leave this path and go to the
 * preloaded files.
 */
#include "gamedata/resources/ResourceSources.h"

#include <cstring>

#include "gamedata/resources/ResourceName.h"
#include "gamedata/resources/ResourceRoot.h"

// The result points into the caller's string and lives no longer than it. One ".\" is dropped:
// ".\.\a" becomes ".\a", and "./a" stays as it is.
const char* XxxSkipDotBackslash(const char* pszName) {
  if (pszName != nullptr && pszName[0] == '.' && pszName[1] == '\\') return pszName + 2;
  return pszName;
}

bool XxxIsCustomScenarioName(const char* pszName) {
  const char* name = XxxSkipDotBackslash(pszName);
  return name != nullptr && std::strncmp(name, "cs\\", 3) == 0;
}

bool CRootResourceSource::RootExists(const std::string& name) const {
  CResourceRoot* root = Root();
  return root != nullptr && root->Exists(name.c_str());
}

SResourceData* CRootResourceSource::RootOpen(const std::string& name) const {
  CResourceRoot* root = Root();
  return root != nullptr ? root->Open(name.c_str()) : nullptr;
}

bool CRootResourceSource::CustomExists(const char* pszName) const {
  CResourceRoot* root = Root();
  return root != nullptr && root->HasCustomFile(pszName);
}

// The name must not be null, since strlen reads it; both callers have tested it before.
SResourceData* CRootResourceSource::CustomOpen(const char* pszName) const {
  CResourceRoot* root = Root();
  return root != nullptr ? root->OpenPreloaded(pszName, static_cast<int>(std::strlen(pszName))) : nullptr;
}

// ---- seasons

bool CSeasonSource::Exists(const char* pszName) {
  if (pszName == nullptr) return false;
  // The extension chooses which pair of folders is searched; a texture is not looked for in the
  // "high" pair, nor another file in the texture pair.
  if (XxxIsTextureName(pszName)) {
    return RootExists(std::string(m_pszSeasonDir) + pszName) || RootExists(std::string(m_pszSeasonDefault) + pszName);
  }
  return RootExists(std::string(m_pszHighSeasonDir) + pszName) || RootExists(std::string(m_pszHighDefault) + pszName);
}

SResourceData* CSeasonSource::Open(const char* pszName) {
  if (pszName == nullptr) return nullptr;
  const bool texture = XxxIsTextureName(pszName);
  SResourceData* item = RootOpen(std::string(texture ? m_pszSeasonDir : m_pszHighSeasonDir) + pszName);
  // The default is opened only after a miss, so one call takes a reference on one item at most.
  if (item == nullptr) item = RootOpen(std::string(texture ? m_pszSeasonDefault : m_pszHighDefault) + pszName);
  return item;
}

// ---- GUI

CGuiSource::CGuiSource(CResourceRoot* const* ppRoot) : CRootResourceSource(ppRoot) {}

// A width of 1024 gives "gui\1024\". At 1280 both folders are equal, and the fallback tries merely
// repeat the first ones.
void CGuiSource::SetResolution(int iWidth) {
  m_strResolution = "gui\\" + std::to_string(iWidth) + "\\";
  m_strFallback = "gui\\1280\\";
}

void CGuiSource::SetRace(const char* pszRace) {
  m_strCommon = "Common\\";
  m_strRace = pszRace != nullptr ? pszRace : "";
  // The separator is added only when missing, so "X" and "X\" name the same folder.
  if (m_strRace.empty() || m_strRace.back() != '\\') m_strRace += '\\';
}

// Calls attempt with one path after another until it returns true. The index tells a race folder
// from a common one only for names that reach the six-path table; the other branches also return 0
// for their first path.
template <typename Try>
int CGuiSource::TryPaths(const char* pszName, Try&& attempt) {
  if (pszName == nullptr) return -1;
  if (XxxIsObjectName(pszName)) return attempt(std::string("high\\") + pszName) ? 0 : -1;
  const bool gui = XxxResourceStartsWith(pszName, "gui\\");
  if (!gui) {
    // Other file types outside "gui\" are asked for with an empty path, which the root does not
    // find.
    if (!XxxIsTextureName(pszName)) return attempt(std::string()) ? 0 : -1;
    if (attempt(m_strResolution + pszName)) return 0;
    return attempt(m_strFallback + pszName) ? 1 : -1;
  }
  if (XxxResourceStartsWith(pszName, "gui\\other\\")) return attempt(std::string(pszName)) ? 0 : -1;
  // Cuts the four characters of "gui\". With width 1024 and race "X\", "gui\a.tga" is tried as
  // "gui\1024\X\a.tga", "gui\1024\Common\a.tga", the same two under "gui\1280\", then
  // "gui\1024\a.tga" and "gui\1280\a.tga". Open relies on indices 0 and 2 being the race folders,
  // so the order must not change alone.
  const std::string rest(pszName + 4);
  const std::string tries[] = {m_strResolution + m_strRace + rest, m_strResolution + m_strCommon + rest,
                               m_strFallback + m_strRace + rest,   m_strFallback + m_strCommon + rest,
                               m_strResolution + rest,             m_strFallback + rest};
  for (int i = 0; i < 6; ++i) {
    if (attempt(tries[i])) return i;
  }
  return -1;
}

bool CGuiSource::Exists(const char* pszName) {
  return TryPaths(pszName, [this](const std::string& path) { return RootExists(path); }) >= 0;
}

SResourceData* CGuiSource::Open(const char* pszName) {
  // Cleared first, so a failed Open or one outside the race folders does not keep the answer of
  // the call before. Exists leaves the flag alone.
  m_bRaceSpecific = false;
  SResourceData* item = nullptr;
  const int hit = TryPaths(pszName, [&](const std::string& path) { return (item = RootOpen(path)) != nullptr; });
  // Repeats the branch tests of TryPaths, because a hit of 0 also comes from object names, plain
  // textures and "gui\other\", where no race folder is involved.
  const bool gui = pszName != nullptr && !XxxIsObjectName(pszName) && XxxResourceStartsWith(pszName, "gui\\") &&
                   !XxxResourceStartsWith(pszName, "gui\\other\\");
  if (gui && (hit == 0 || hit == 2)) m_bRaceSpecific = true;
  return item;
}

void CGuiSource::Request(const char* pszName, int iKind, void* pTarget, void* pContext) {
  if (Root() != nullptr) Root()->Request(pszName, iKind, pTarget, pContext);
}

// ---- particles

std::string CParticleSource::PathOf(const char* pszName) const {
  if (pszName == nullptr) return std::string();
  if (std::strstr(pszName, "fx_") != nullptr && XxxIsObjectName(pszName)) return std::string("high\\") + pszName;
  if (XxxIsTextureName(pszName)) {
    // A name that already has the folder, with either slash, must not get it twice.
    if (XxxResourceStartsWith(pszName, "particle/") || XxxResourceStartsWith(pszName, "particle\\")) return pszName;
    return std::string("particle\\") + pszName;
  }
  return std::string();
}

bool CParticleSource::Exists(const char* pszName) { return RootExists(PathOf(pszName)); }

SResourceData* CParticleSource::Open(const char* pszName) { return RootOpen(PathOf(pszName)); }

// ---- languages

void CLanguageSource::SetLanguage(const SXxxLanguage* pLanguage) {
  // The pointer is kept, so the language record must outlive its use here. Without a language the
  // prefix is empty and both tries ask for the plain name.
  m_pLanguage = pLanguage;
  m_strLanguagePrefix = pLanguage != nullptr ? "." + std::string(pLanguage->GetDisplayName().GetText()) + "\\" : "";
}

bool CLanguageSource::ExistsIn(const char* pszName, bool bPlainAlways) {
  const char* name = XxxSkipDotBackslash(pszName);
  if (name == nullptr) return false;
  if (XxxIsCustomScenarioName(name)) return CustomExists(name);
  if (RootExists(m_strLanguagePrefix + name)) return true;
  // With bPlainAlways false, a plain file counts only for English (United States), which GetLangId
  // also reports when no language is set.
  return (bPlainAlways || GetLangId() == XXX_LANG_ENGLISH_US) && RootExists(name);
}

bool CLanguageSource::Exists(const char* pszName) { return ExistsIn(pszName, true); }

bool CLanguageSource::ExistsLocalized(const char* pszName) { return ExistsIn(pszName, false); }

SResourceData* CLanguageSource::Open(const char* pszName) {
  const char* name = XxxSkipDotBackslash(pszName);
  if (name == nullptr) return nullptr;
  // Passes the name without ".\", because the preloaded files are found by their exact name:
  // ".\cs\a.ogg" must be asked for as "cs\a.ogg".
  if (XxxIsCustomScenarioName(name)) return CustomOpen(name);
  SResourceData* item = RootOpen(m_strLanguagePrefix + name);
  return item != nullptr ? item : RootOpen(name);
}

// ---- the game data's folder source

bool CGameDataFolderSource::Exists(const char* pszName) {
  const char* name = XxxSkipDotBackslash(pszName);
  if (name == nullptr) return false;
  if (XxxIsCustomScenarioName(name)) return CustomExists(name);
  return RootExists(m_strPrefix + name) || RootExists(name);
}

SResourceData* CGameDataFolderSource::Open(const char* pszName) {
  const char* name = XxxSkipDotBackslash(pszName);
  if (name == nullptr) return nullptr;
  if (XxxIsCustomScenarioName(name)) return CustomOpen(name);
  SResourceData* item = RootOpen(m_strPrefix + name);
  // The bare name comes second, so a file under the prefix hides one of the same name outside it.
  return item != nullptr ? item : RootOpen(name);
}
