#include "gamedata/resources/ConsoleResources.h"

#include <new>
#include <typeinfo>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "files/Console.h"
#include "gamedata/resources/ResourceRoot.h"
#include "gamedata/resources/ResourceSources.h"

namespace {

// Whether every file the source hands out comes from the data folder: a chain
// of plain prefix sources that ends at the resource root, or at one of the
// game data's sources that ask the root. Any other kind of source (a
// scenario package, another player's archive) may serve foreign bytes.
bool ServesDataFolder(CResourceSource* source) {
  for (CResourceSource* s = source; s != nullptr; s = s->GetParent()) {
    if (dynamic_cast<CResourceRoot*>(s) != nullptr || dynamic_cast<CRootResourceSource*>(s) != nullptr) {
      return s->GetParent() == nullptr;
    }
    if (typeid(*s) != typeid(CResourceSource)) return false;
  }
  return false;
}

}  // namespace

void InstallConsoleResourceReader() { g_pfnConsoleReadResource = &ReadConsoleResource; }

DWORD ReadConsoleResource(CResourceSource* source, const char* path, std::string* text) {
  text->clear();
  if (!ServesDataFolder(source)) return XXX_E_WIN32_ACCESSDENIED;
  SResourceData* data = nullptr;
  try {
    data = source->Open(path);
  } catch (CXxxException&) {
    return CONSOLE_E_READ;
  }
  if (data == nullptr) return CONSOLE_E_OPEN;
  // The root also hands out the running scenario's custom files; only what
  // lies in one of its mounted archives counts as the data folder's.
  if (!data->bHasEntry || data->entry.pArchive == nullptr) {
    data->Release();
    return XXX_E_WIN32_ACCESSDENIED;
  }
  if (data->data == nullptr || data->size <= 0) {
    data->Release();
    return 0;
  }
  try {
    text->assign(reinterpret_cast<const char*>(data->data), static_cast<std::size_t>(data->size));
  } catch (std::bad_alloc&) {
    data->Release();
    return CONSOLE_E_OUTOFMEMORY;
  }
  data->Release();
  return 0;
}
