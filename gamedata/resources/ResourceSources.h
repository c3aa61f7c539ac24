// The specialised resource sources of the game data. Each turns a short
// name, as the data tables and layouts write it, into the path under which
// the file lies in the data folder, and asks the resource root with it:
// by season, by GUI resolution and race, for particle effects, by language.
// The game data's folder source serves the custom files of the running
// scenario ("cs\...") from the preloaded files.
#pragma once

#include <string>

#include "files/XxxLanguage.h"
#include "gamedata/resources/ConsoleResources.h"
#include "gamedata/resources/ResourceSource.h"

class CResourceRoot;

// The base of the sources below: they ask the root that *ppRoot names at
// the time of the request (the game data's root comes and goes with it).
class CRootResourceSource : public CResourceSource {
 public:
  // A source that asks the root serves the data folder: the console's
  // reader of its script files is installed with it.
  explicit CRootResourceSource(CResourceRoot* const* ppRoot) : m_ppRoot(ppRoot) { InstallConsoleResourceReader(); }

 protected:
  CResourceRoot* Root() const { return m_ppRoot != nullptr ? *m_ppRoot : nullptr; }
  bool RootExists(const std::string& name) const;
  SResourceData* RootOpen(const std::string& name) const;
  // The running scenario's custom files, by their "cs\" names.
  bool CustomExists(const char* pszName) const;
  SResourceData* CustomOpen(const char* pszName) const;

 private:
  CResourceRoot* const* m_ppRoot;
};

// Season folders: textures under the season's folder, then "default\";
// everything else under "high\<season>\", then "high\default\".
class CSeasonSource : public CRootResourceSource {
 public:
  CSeasonSource(CResourceRoot* const* ppRoot, const char* pszSeasonDefault, const char* pszSeasonDir,
                const char* pszHighDefault, const char* pszHighSeasonDir)
      : CRootResourceSource(ppRoot),
        m_pszSeasonDefault(pszSeasonDefault),
        m_pszSeasonDir(pszSeasonDir),
        m_pszHighDefault(pszHighDefault),
        m_pszHighSeasonDir(pszHighSeasonDir) {}

  bool Exists(const char* pszName) override;
  SResourceData* Open(const char* pszName) override;

 private:
  const char* m_pszSeasonDefault;
  const char* m_pszSeasonDir;
  const char* m_pszHighDefault;
  const char* m_pszHighSeasonDir;
};

// GUI folders by resolution ("gui\<width>\", falling back to "gui\1280\")
// and race ("<Race>\", then "Common\").
class CGuiSource : public CRootResourceSource {
 public:
  explicit CGuiSource(CResourceRoot* const* ppRoot);

  bool Exists(const char* pszName) override;
  SResourceData* Open(const char* pszName) override;
  // True when the last Open found its file in a race folder.
  int GetState() override { return m_bRaceSpecific ? 1 : 0; }
  bool WasRaceSpecific() const { return m_bRaceSpecific; }
  // Passes the request to the root unchanged.
  void Request(const char* pszName, int iKind, void* pTarget, void* pContext) override;

  void SetResolution(int iWidth);
  void SetRace(const char* pszRace);
  const std::string& GetResolutionFolder() const { return m_strResolution; }
  const std::string& GetRaceFolder() const { return m_strRace; }

 private:
  // Tries the candidate paths in order; the index of the hit or -1.
  template <typename Try>
  int TryPaths(const char* pszName, Try&& attempt);

  std::string m_strResolution;
  std::string m_strFallback = "gui\\1280\\";
  std::string m_strRace;
  std::string m_strCommon = "Common\\";
  bool m_bRaceSpecific = false;
};

// Particle effects: textures below "particle\", "fx_" objects below "high\".
class CParticleSource : public CRootResourceSource {
 public:
  using CRootResourceSource::CRootResourceSource;
  bool Exists(const char* pszName) override;
  SResourceData* Open(const char* pszName) override;

 private:
  std::string PathOf(const char* pszName) const;
};

// Language folders: ".<display name>\" + name, then the name itself; the
// custom files of the running scenario by their "cs\" names.
class CLanguageSource : public CRootResourceSource {
 public:
  using CRootResourceSource::CRootResourceSource;
  bool Exists(const char* pszName) override;
  SResourceData* Open(const char* pszName) override;
  // As Exists, but the plain name counts only for English (United States).
  bool ExistsLocalized(const char* pszName);

  void SetLanguage(const SXxxLanguage* pLanguage);
  const SXxxLanguage* GetLanguage() const { return m_pLanguage; }
  LANGID GetLangId() const { return m_pLanguage != nullptr ? m_pLanguage->langId : XXX_LANG_ENGLISH_US; }
  const std::string& GetPrefix() const { return m_strLanguagePrefix; }

 private:
  bool ExistsIn(const char* pszName, bool bPlainAlways);

  std::string m_strLanguagePrefix;
  const SXxxLanguage* m_pLanguage = nullptr;
};

// The game data's folder source: prefix + name, then the bare name; names
// beginning with "cs\" (after a leading ".\") are the scenario's custom
// files, taken from the preloaded files.
class CGameDataFolderSource : public CRootResourceSource {
 public:
  CGameDataFolderSource(CResourceRoot* const* ppRoot, const char* pszPrefix) : CRootResourceSource(ppRoot) {
    m_strPrefix = pszPrefix != nullptr ? pszPrefix : "";
  }
  bool Exists(const char* pszName) override;
  SResourceData* Open(const char* pszName) override;
};

// A name with a leading ".\" dropped.
const char* XxxSkipDotBackslash(const char* pszName);
// True for the custom file names of a scenario: "cs\" (exact letter case)
// after a leading ".\".
bool XxxIsCustomScenarioName(const char* pszName);
