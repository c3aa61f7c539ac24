// Preload services that record what is asked of them: objects, textures
// and samples are handed out as records of their own, loads are counted by
// name, and failures are set per name.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/objects/W3Object.h"
#include "gamedata/preload/PreloadServices.h"

// Answers preload calls from memory: each load is first appended to a list, then the call returns
// a record whose address depends only on the name, so a test can compare pointers after a run.
// Tests fill in missing files, animation counts, texture sizes and a loader failure before the
// code under test runs. FakeObject hands out objects and Handle hands out textures and samples;
// both enter the address in m_Names, through which a call that gets only a pointer finds the
// settings for its name. Names match by exact spelling, letter case included.
class CFakePreloadServices : public IPreloadServices {
 public:
  CFakePreloadServices() {
    m_DefaultInstance.pObject = DefaultObject();
  }

  CW3Texture* GetDefaultTexture() override { return FakeTexture("<default>"); }
  CW3Object* GetDefaultObject() override { return DefaultObject(); }
  CW3ObjectInstance* GetDefaultInstance() override { return &m_DefaultInstance; }
  void SetTextureLevel(int iLevel) override { m_TextureLevels.push_back(iLevel); }
  void ApplyTextureDetail() override {
    ++m_iTextureDetailApplied;
    // Keeps the number of object loads seen so far, so a test can tell whether the detail was
    // applied before or after the objects; -1 means it was never applied.
    m_iObjectLoadsBeforeDetail = static_cast<int>(m_ObjectLoads.size());
  }
  void SetCompressTextures(bool bCompress) override { m_Compress.push_back(bCompress); }

  DWORD LoadObject(CW3Object** ppObject, const char* pszName, CResourceSource* pSource, bool bDynamic,
                   CResourceSource* pParticleSource) override {
    // The load takes the level of the last SetTextureLevel call, or -1 when there was none, so a
    // test sees which level was in force for this object.
    SObjectLoad load{pszName, pSource, bDynamic, pParticleSource, m_TextureLevels.empty() ? -1 : m_TextureLevels.back()};
    m_ObjectLoads.push_back(load);
    *ppObject = nullptr;
    // A set failure code wins over a missing file: the first returns the code, the second returns
    // 0 with a null object. Both are already in the load list.
    if (m_dwLoaderFailure != 0 && m_strLoaderFailureName == pszName) return m_dwLoaderFailure;
    if (m_MissingFiles.count(pszName) != 0) return 0;
    *ppObject = FakeObject(pszName);
    return 0;
  }
  LONG GetAnimCount(CW3Object* pObject) override {
    auto it = m_AnimCounts.find(NameOf(pObject));
    return it != m_AnimCounts.end() ? it->second : 0;
  }
  CW3ObjectInstance* AddInstance(CW3Object* pObject, LONG iAnimIndex) override {
    // Each instance is an allocation of its own, so pointers handed out earlier stay valid when
    // the vector grows.
    m_Instances.push_back(std::make_unique<CW3ObjectInstance>());
    m_Instances.back()->pObject = pObject;
    m_Instances.back()->lUserValue = iAnimIndex;
    return m_Instances.back().get();
  }
  void Realize(CW3Object* pObject) override { m_Realized.push_back(NameOf(pObject)); }

  CW3Texture* LoadTexture(const char* pszName, CResourceSource* pSource, int iLevel, bool bGui) override {
    m_TextureLoads.push_back({pszName, pSource, iLevel, bGui});
    if (m_MissingFiles.count(pszName) != 0) return nullptr;
    return FakeTexture(pszName);
  }
  bool GetTextureSizes(CW3Texture* pTexture, SPreloadTextureSizes& sizes) override {
    auto it = m_TextureSizes.find(NameOf(pTexture));
    // A texture without set sizes answers false and leaves the caller's sizes untouched.
    if (it == m_TextureSizes.end()) return false;
    sizes = it->second;
    return true;
  }
  se::CSample* LoadSample(const char* pszName, bool bDynamic) override {
    m_SampleLoads.push_back({pszName, bDynamic});
    return reinterpret_cast<se::CSample*>(Handle("sample:" + std::string(pszName)));
  }
  void AddSampleRefs(se::CSample* pSample, int n) override { m_SampleRefs[pSample] += n; }

  // The fake record of a name (the same address for the same name); an
  // object is an empty one of its own, which the game's start may ask for
  // its model (it has none).
  CW3Object* FakeObject(const std::string& name) {
    auto it = m_Objects.find(name);
    if (it != m_Objects.end()) return it->second.get();
    auto object = std::make_unique<CW3Object>();
    CW3Object* address = object.get();
    m_Names[address] = name;
    m_Objects[name] = std::move(object);
    return address;
  }
  CW3Texture* FakeTexture(const std::string& name) { return reinterpret_cast<CW3Texture*>(Handle("texture:" + name)); }
  se::CSample* FakeSample(const std::string& name) {
    return reinterpret_cast<se::CSample*>(Handle("sample:" + name));
  }
  CW3Object* DefaultObject() { return FakeObject("<default>"); }
  int CountObjectLoads(const std::string& name) const {
    int n = 0;
    for (const SObjectLoad& load : m_ObjectLoads) n += load.strName == name ? 1 : 0;
    return n;
  }

  struct SObjectLoad {
    std::string strName;
    CResourceSource* pSource;
    bool bDynamic;
    CResourceSource* pParticleSource;
    int iTextureLevel;
  };
  struct STextureLoad {
    std::string strName;
    CResourceSource* pSource;
    int iLevel;
    bool bGui;
  };
  struct SSampleLoad {
    std::string strName;
    bool bDynamic;
  };

  std::vector<SObjectLoad> m_ObjectLoads;
  std::vector<STextureLoad> m_TextureLoads;
  std::vector<SSampleLoad> m_SampleLoads;
  std::map<se::CSample*, int> m_SampleRefs;
  std::vector<std::string> m_Realized;
  std::vector<int> m_TextureLevels;
  std::vector<bool> m_Compress;
  int m_iTextureDetailApplied = 0;
  int m_iObjectLoadsBeforeDetail = -1;
  std::set<std::string> m_MissingFiles;
  std::map<std::string, LONG> m_AnimCounts;
  std::map<std::string, SPreloadTextureSizes> m_TextureSizes;
  DWORD m_dwLoaderFailure = 0;
  std::string m_strLoaderFailureName;
  std::vector<std::unique_ptr<CW3ObjectInstance>> m_Instances;

 private:
  // The kind prefix keeps a texture and a sample of one name apart: "texture:a" and "sample:a" are
  // two blocks, both known to NameOf as "a". The 16 bytes only supply a unique address and hold no
  // real texture or sample.
  void* Handle(const std::string& key) {
    auto it = m_Handles.find(key);
    if (it != m_Handles.end()) return it->second.get();
    auto block = std::make_unique<char[]>(16);
    void* address = block.get();
    m_Names[address] = key.substr(key.find(':') + 1);
    m_Handles[key] = std::move(block);
    return address;
  }
  std::string NameOf(const void* p) const {
    auto it = m_Names.find(p);
    return it != m_Names.end() ? it->second : std::string();
  }

  CW3ObjectInstance m_DefaultInstance;
  std::map<std::string, std::unique_ptr<char[]>> m_Handles;
  std::map<std::string, std::unique_ptr<CW3Object>> m_Objects;
  std::map<const void*, std::string> m_Names;
};

// The load screen's phases and steps as text lines.
class CRecordingPreloadProgress : public IPreloadProgress {
 public:
  void BeginPhase(const char* pszText, int iSteps) override {
    m_Lines.push_back(std::string(pszText) + " " + std::to_string(iSteps));
  }
  void Step() override { ++m_iSteps; }
  std::vector<std::string> m_Lines;
  int m_iSteps = 0;
};
