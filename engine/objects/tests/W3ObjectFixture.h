// The recording device with a file provider that behaves like the resource
// root: an entry found with no user left is read again, and its bytes are
// blocks of the file layer that a loader may free.
#pragma once

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "engine/device/tests/W3DeviceFixture.h"
#include "engine/objects/W3AnimSet.h"
#include "engine/objects/W3GobjFile.h"
#include "engine/objects/W3ModelData.h"
#include "engine/objects/W3Object.h"
#include "files/FileMemory.h"
#include "gamedata/resources/ResourceSource.h"

class CObjectFileSource : public CResourceSource {
 public:
  ~CObjectFileSource() override {
    for (auto& file : m_Files) XxxFileFree(file.second.entry->data);
  }
  void Put(const std::string& name, std::vector<BYTE> bytes) {
    SFile& file = m_Files[name];
    file.bytes = std::move(bytes);
    if (!file.entry) file.entry = std::make_unique<SResourceData>();
  }
  bool Exists(const char* name) override { return m_Files.count(name) != 0; }
  SResourceData* Open(const char* name) override {
    ++m_nOpens;
    if (m_dwThrowCode != 0) throw CXxxException(m_dwThrowCode);
    auto it = m_Files.find(name);
    if (it == m_Files.end()) return nullptr;
    SResourceData* entry = it->second.entry.get();
    if (entry->references <= 0) {
      // Read again, as the root does for an entry nobody uses.
      XxxFileFree(entry->data);
      const std::vector<BYTE>& bytes = it->second.bytes;
      entry->data = static_cast<BYTE*>(XxxFileAlloc(bytes.size(), "test object file"));
      if (!bytes.empty()) std::memcpy(entry->data, bytes.data(), bytes.size());
      entry->size = static_cast<int>(bytes.size());
      entry->bHasEntry = true;
      ++m_nReads;
    }
    ++entry->references;
    return entry;
  }
  SResourceData* Entry(const std::string& name) { return m_Files.at(name).entry.get(); }

  int m_nOpens = 0;
  int m_nReads = 0;
  DWORD m_dwThrowCode = 0;  // non-zero: Open throws CXxxException with it

 private:
  struct SFile {
    std::vector<BYTE> bytes;
    std::unique_ptr<SResourceData> entry;
  };
  std::map<std::string, SFile> m_Files;
};

// The GOBJ file of a model and its animations.
inline std::vector<BYTE> ObjectFileOf(const CW3ModelData& model, const CW3AnimSet& anims = CW3AnimSet()) {
  std::vector<BYTE> bytes;
  EXPECT_EQ(W3WriteGobj(model, anims, &bytes), 0x00048000u);
  return bytes;
}

// Four floats (a colour or a constant register) against their values.
inline void ObjectExpect4(const float* actual, float a, float b, float c, float d, const std::string& what) {
  EXPECT_FLOAT_EQ(actual[0], a) << what;
  EXPECT_FLOAT_EQ(actual[1], b) << what;
  EXPECT_FLOAT_EQ(actual[2], c) << what;
  EXPECT_FLOAT_EQ(actual[3], d) << what;
}

// A model that differs from others by its value.
inline CW3ModelData ModelWithValue(LONG value) {
  CW3ModelData model;
  model.m_iValue = value;
  return model;
}

// An animation of one node track whose key at frame f translates by
// step x (f + 1) along x.
inline SW3Animation NodeStepAnimation(LONG frames, float step) {
  SW3Animation animation;
  SW3NodeTrack node;
  node.strName = "bone";
  for (LONG f = 0; f < frames; ++f) {
    SW3NodeKey key;
    key.vTranslation = D3DXVECTOR3(step * static_cast<float>(f + 1), 0.0f, 0.0f);
    key.vScale = D3DXVECTOR3(1.0f, 1.0f, 1.0f);
    key.qRotation.w = 1.0f;
    node.Keys.push_back(key);
  }
  animation.NodeTracks = {node};
  animation.iFrameCount = frames;
  return animation;
}

// An effect file: 'EFX ' around one 'ESCR' chunk with the script.
inline std::vector<BYTE> EffectFileOf(const std::string& script) {
  std::vector<BYTE> bytes;
  auto word = [&bytes](DWORD v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(v >> (8 * i)));
  };
  word(0x45465820u);
  word(static_cast<DWORD>(8 + script.size()));
  word(0x45534352u);
  word(static_cast<DWORD>(script.size()));
  bytes.insert(bytes.end(), script.begin(), script.end());
  return bytes;
}

class W3ObjectFixture : public W3DeviceFixture {
 protected:
  void SetUp() override {
    W3DeviceFixture::SetUp();
    OpenAndCreate();
  }
  // A new object set up with Init from the main (and fallback) provider.
  std::unique_ptr<CW3Object> NewObject(const char* name, DWORD* result, bool deferred = false,
                                       CResourceSource* fallback = nullptr) {
    auto object = std::make_unique<CW3Object>();
    *result = object->Init(m_pDevice, &m_Main, name, true, 1, deferred, fallback);
    return object;
  }
  // The object of a model file put on the main provider, read at once.
  std::unique_ptr<CW3Object> LoadedObject(const char* name, const CW3ModelData& model,
                                          const CW3AnimSet& anims = CW3AnimSet()) {
    m_Main.Put(name, ObjectFileOf(model, anims));
    DWORD result = 0;
    auto object = NewObject(name, &result);
    EXPECT_EQ(result, XXX_OK);
    return object;
  }
  // The device's resources of one kind.
  template <class T>
  int CountResourcesOf() const {
    int count = 0;
    for (CW3DeviceResource* r = m_pDevice->GetFirstResource(); r != nullptr; r = r->GetNextResource()) {
      if (dynamic_cast<T*>(r) != nullptr) ++count;
    }
    return count;
  }
  bool InResourceList(const CW3DeviceResource* resource) const {
    for (CW3DeviceResource* r = m_pDevice->GetFirstResource(); r != nullptr; r = r->GetNextResource()) {
      if (r == resource) return true;
    }
    return false;
  }

  CObjectFileSource m_Main;
  CObjectFileSource m_Fallback;
};
