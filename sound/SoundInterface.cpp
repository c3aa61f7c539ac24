#include "sound/SoundInterface.h"

namespace se {

CInterface g_Interface;

DWORD CInterface::PreInit() {
  m_bPreInit = true;
  return 0;
}

DWORD CInterface::Init(HWND) {
  m_bInit = true;
  return 0;
}

void CInterface::Release() {
  m_bInit = false;
  m_bPreInit = false;
}

}  // namespace se
