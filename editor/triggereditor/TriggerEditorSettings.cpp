#include "editor/triggereditor/TriggerEditorSettings.h"

#include <algorithm>
#include <vector>

#include "editor/data/EditorRegistrations.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Registry.h"

namespace {

std::string& SettingsKey() {
  static std::string key = kTriggerEditorSettingsKey;
  return key;
}

// A REG_DWORD of exactly four bytes, as a signed number.
bool ReadSigned(const char* name, int* value) {
  DWORD raw = 0;
  if (TriggerEditorSettings::ReadDword(name, &raw) != 0) return false;
  *value = static_cast<int>(raw);
  return true;
}

bool InSizeRange(int value) { return value > 0 && value <= 32767; }

}  // namespace

void TriggerEditorSettings::SetSettingsKey(const char* editorKey) {
  SetSettingsKeyPath((std::string(editorKey != nullptr ? editorKey : "") + "\\Trigger Editor\\Settings\\").c_str());
}

void TriggerEditorSettings::SetSettingsKeyPath(const char* keyPath) {
  if (keyPath == nullptr || *keyPath == '\0') return;
  SettingsKey() = keyPath;
}

const std::string& TriggerEditorSettings::GetSettingsKey() { return SettingsKey(); }

void TriggerEditorSettings::ResetSettingsKey() { SettingsKey() = kTriggerEditorSettingsKey; }

int TriggerEditorSettings::ReadDword(const char* name, DWORD* value) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, SettingsKey().c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return 1;
  DWORD type = REG_NONE;
  DWORD read = 0;
  DWORD size = sizeof read;
  const LSTATUS status = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(&read), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || type != REG_DWORD || size != sizeof read) return 1;
  *value = read;
  return 0;
}

int TriggerEditorSettings::WriteDword(const char* name, DWORD value) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, SettingsKey().c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                      nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return 1;
  }
  RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
  return 0;
}

std::string TriggerEditorSettings::ReadCurrentScenarioFile(const char* keyPath) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return "";
  DWORD type = REG_NONE;
  DWORD size = 0;
  std::string path;
  if (RegQueryValueExA(key, kTriggerEditorCurrentFileValue, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      type == REG_SZ && size > 0) {
    std::vector<BYTE> bytes(size);
    if (RegQueryValueExA(key, kTriggerEditorCurrentFileValue, nullptr, &type, bytes.data(), &size) == ERROR_SUCCESS &&
        type == REG_SZ) {
      const size_t length = std::min<size_t>(size, bytes.size());
      const auto end = std::find(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length), BYTE{0});
      path.assign(bytes.begin(), end);
      if (path.size() > static_cast<size_t>(kTriggerEditorPathLimit)) path.resize(kTriggerEditorPathLimit);
    }
  }
  RegCloseKey(key);
  return path;
}

int TriggerEditorSettings::WriteCurrentScenarioFile(const char* path) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kTriggerEditorFilesKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                      nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return 1;
  }
  std::string text = path != nullptr ? path : "";
  if (text.size() > static_cast<size_t>(kTriggerEditorPathLimit)) text.resize(kTriggerEditorPathLimit);
  RegSetValueExA(key, kTriggerEditorCurrentFileValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                 static_cast<DWORD>(text.size()));
  RegCloseKey(key);
  return 0;
}

STriggerEditorPlacement ReadTriggerEditorPlacement(const STriggerEditorPlacement& defaults, const RECT& workArea) {
  STriggerEditorPlacement placement = defaults;
  int value = 0;
  if (ReadSigned(kTriggerEditorDlgPosX, &value)) placement.x = value;
  if (ReadSigned(kTriggerEditorDlgPosY, &value) && value < 0x7FFFFFFF - kTriggerEditorPosYOffset) {
    placement.y = value + kTriggerEditorPosYOffset;
  }
  if (ReadSigned(kTriggerEditorDlgSizeX, &value) && InSizeRange(value)) placement.width = value;
  if (ReadSigned(kTriggerEditorDlgSizeY, &value) && InSizeRange(value)) placement.height = value;
  if (ReadSigned(kTriggerEditorDlgSizeType, &value) && value >= 0 && value <= 4) placement.sizeType = value;
  if (ReadSigned(kTriggerEditorSplitterPos, &value) && value >= 0 && value <= 100) placement.splitterPercent = value;

  const int areaWidth = std::max(0, static_cast<int>(workArea.right - workArea.left));
  const int areaHeight = std::max(0, static_cast<int>(workArea.bottom - workArea.top));
  placement.width = std::min(placement.width, areaWidth);
  placement.height = std::min(placement.height, areaHeight);
  placement.x = std::clamp(placement.x, static_cast<int>(workArea.left),
                           static_cast<int>(workArea.left) + areaWidth - placement.width);
  placement.y = std::clamp(placement.y, static_cast<int>(workArea.top),
                           static_cast<int>(workArea.top) + areaHeight - placement.height);
  return placement;
}

void StoreTriggerEditorMove(int x, int y) {
  TriggerEditorSettings::WriteDword(kTriggerEditorDlgPosX, static_cast<DWORD>(x));
  TriggerEditorSettings::WriteDword(kTriggerEditorDlgPosY, static_cast<DWORD>(y - kTriggerEditorPosYOffset));
}

void StoreTriggerEditorSize(UINT sizeType, int width, int height) {
  TriggerEditorSettings::WriteDword(kTriggerEditorDlgSizeX, static_cast<DWORD>(width));
  TriggerEditorSettings::WriteDword(kTriggerEditorDlgSizeY, static_cast<DWORD>(height));
  TriggerEditorSettings::WriteDword(kTriggerEditorDlgSizeType, sizeType);
}

void StoreTriggerEditorSplitter(int percent) {
  TriggerEditorSettings::WriteDword(kTriggerEditorSplitterPos, static_cast<DWORD>(percent));
}
