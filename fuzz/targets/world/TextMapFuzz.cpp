// Text maps: the walkable maps of bridges, read from the data through the
// data-file reader. The first byte picks the form: even, the rest is the
// file read by its path; odd, the rest is a bridge map name, a line end and
// the file, which is served only under the bridge folder.
#include <cstring>
#include <memory>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "world/map/Map.h"
#include "world/math/DataTextReader.h"
#include "world/textmaps/TextMap.h"

namespace {

std::string g_TextMapPath;
std::string g_TextMapBytes;

bool ServeTextMap(const char* relativePath, std::string* bytes) {
  if (g_TextMapPath != relativePath) return false;
  *bytes = g_TextMapBytes;
  return true;
}

bool Read(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return false;
  const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
  std::unique_ptr<CMap> map;
  SetDataFileLoader(&ServeTextMap);
  if ((data[0] & 1) == 0) {
    g_TextMapPath = "Game Data\\bridges\\fuzz";
    g_TextMapBytes = body;
    map.reset(TextMapFormat(g_TextMapPath.c_str(), "fuzz"));
  } else {
    const std::size_t end = body.find('\n');
    const std::string name = body.substr(0, end);
    g_TextMapPath = std::string(kBridgeMapFolder) + name;
    g_TextMapBytes = end == std::string::npos ? std::string() : body.substr(end + 1);
    map.reset(LoadBridgeTextMap(name.c_str()));
  }
  SetDataFileLoader(nullptr);
  return map != nullptr;
}

}  // namespace

VORNA_FUZZ_TARGET(text_map) {
  FuzzRunReader([&] { return Read(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(text_map) {
  return {FuzzWithSelector(0, FuzzBytesOf("4,2\n0120\n3333\n")),
          FuzzWithSelector(0, FuzzBytesOf("  5,3\r\n01234 x\r\n56789\r\n99999\r\n")),
          FuzzWithSelector(1, FuzzBytesOf("Stone\n2,2\n11\n11\n"))};
}
