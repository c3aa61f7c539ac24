// The device's shared vertex-shader sets of materials: one entry per option
// mask and material key (how each texture stage gets its coordinates), whose
// shaders are built once from the shader library and shared by every object
// that acquires it.
#pragma once

#include <vector>

#include "platform/win32/Win32Types.h"

class CW3Device;
class CW3Material;
struct SW3ShaderHandle;

inline constexpr int W3_MATERIAL_KEY_SIZE = 8;
inline constexpr int W3_SHADER_VARIANTS = 1024;
// The mask and key of the default entry: one plain stage.
inline constexpr DWORD W3_DEFAULT_OPTION_MASK = 11;

struct SW3MaterialStateEntry {
  SW3ShaderHandle* apShaders[W3_SHADER_VARIANTS] = {};
  DWORD dwOptionMask = 0;
  BYTE abKey[W3_MATERIAL_KEY_SIZE] = {};
  LONG nRefs = 0;
  SW3MaterialStateEntry* pNext = nullptr;
};

// The material's key: per named layer (the first four) 0, 3 or 5 for
// mapping modes 0, 1 and 2, plus 1 when the layer is animated; 255 elsewhere.
void W3ComputeMaterialKey(const CW3Material& material, BYTE abKey[W3_MATERIAL_KEY_SIZE]);

class CW3MaterialStateCache {
 public:
  CW3MaterialStateCache() = default;
  CW3MaterialStateCache(const CW3MaterialStateCache&) = delete;
  CW3MaterialStateCache& operator=(const CW3MaterialStateCache&) = delete;
  virtual ~CW3MaterialStateCache();

  // Stores the device and builds the default entry.
  void Attach(CW3Device* pDevice);
  // The entry of the material's key and the mask, with one more holder.
  SW3MaterialStateEntry* Acquire(const CW3Material& material, DWORD dwOptionMask);
  // One holder less; the last one gives the shaders back (the entry stays).
  void Release(SW3MaterialStateEntry* pEntry);
  // Gives back every shader and frees every entry.
  void Destroy();

  SW3MaterialStateEntry* GetDefaultEntry() const { return m_pDefault; }
  std::size_t GetBucketCount() const { return m_Buckets.size(); }
  std::size_t GetEntryCount() const { return m_nEntries; }

 protected:
  // The shader library's builder and release (tests count the calls).
  virtual SW3ShaderHandle* BuildShader(INT nVariant, const signed char* pCodes);
  virtual void ReleaseShader(SW3ShaderHandle* pShader);

 private:
  void BuildShaders(SW3MaterialStateEntry* pEntry);
  void ReleaseShaders(SW3MaterialStateEntry* pEntry);
  void Insert(SW3MaterialStateEntry* pEntry);

  CW3Device* m_pDevice = nullptr;
  std::vector<SW3MaterialStateEntry*> m_Buckets;
  std::size_t m_nEntries = 0;
  SW3MaterialStateEntry* m_pDefault = nullptr;
};
