/*
 * Holds a whole file in one string and cuts lines from it by moving a position forward. Open gets
 * the bytes from the installed loader, or from the data folder without one. Both settings are
 * shared by every reader and take effect at the next Open.
 */
#include "world/math/DataTextReader.h"

#include <fstream>
#include <sstream>

#include "platform/win32/Win32Files.h"

namespace {

PFNDATAFILELOADER g_pDataFileLoader = nullptr;
std::string g_DataTextFolder;

bool LoadFromFolder(const char* relativePath, std::string* bytes) {
  std::string path = g_DataTextFolder;
  // An empty folder gets no separator, so the relative path is then used as it stands.
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
  path += relativePath;
  std::string linuxPath;
  if (!XxxResolvePath(path.c_str(), &linuxPath)) return false;
  std::ifstream file(linuxPath, std::ios::binary);
  if (!file) return false;
  std::ostringstream content;
  content << file.rdbuf();
  *bytes = content.str();
  return true;
}

}  // namespace

void SetDataFileLoader(PFNDATAFILELOADER loader) { g_pDataFileLoader = loader; }
void SetDataTextFolder(const char* folder) { g_DataTextFolder = folder ? folder : ""; }

bool CDataTextReader::Open(const char* relativePath) {
  Close();
  if (!relativePath) return false;
  const PFNDATAFILELOADER loader = g_pDataFileLoader ? g_pDataFileLoader : LoadFromFolder;
  m_bOpen = loader(relativePath, &m_Bytes);
  if (!m_bOpen) m_Bytes.clear();
  return m_bOpen;
}

bool CDataTextReader::ReadLine(std::string* line) {
  line->clear();
  if (!m_bOpen || m_Position >= m_Bytes.size()) return false;
  const size_t end = m_Bytes.find_first_of("\r\n", m_Position);
  if (end == std::string::npos) {
    line->assign(m_Bytes, m_Position, std::string::npos);
    m_Position = m_Bytes.size();
    return true;
  }
  line->assign(m_Bytes, m_Position, end - m_Position);
  // Skipping the whole run of line ends drops blank lines: with a, CR, LF, CR, LF, b the position
  // goes from 0 to 5, and the next call gives b.
  m_Position = m_Bytes.find_first_not_of("\r\n", end);
  if (m_Position == std::string::npos) m_Position = m_Bytes.size();
  return true;
}

void CDataTextReader::Close() {
  m_Bytes.clear();
  m_Position = 0;
  m_bOpen = false;
}
