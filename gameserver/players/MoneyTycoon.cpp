#include "gameserver/players/MoneyTycoon.h"

#include <algorithm>
#include <cstdio>

#include "platform/win32/Win32Time.h"

CMoneyTycoon g_MoneyTycoon;

namespace {

// Red, green, blue of each resource's text.
constexpr DWORD kMoneyNoteColors[4] = {0xFFFF00, 0xBF8F4F, 0x000000, 0x9F9FFF};

}  // namespace

DWORD CMoneyTycoon::Now() const { return m_pfnClock != nullptr ? m_pfnClock() : GetTickCount(); }

void CMoneyTycoon::AddNote(const float amounts[4], const void* world, const Vec3& position, bool negative) {
  CNode node;
  for (int i = 0; i < 4; ++i) node.afAmounts[i] = negative ? -amounts[i] : amounts[i];
  node.pWorld = world;
  node.vPosition = position;
  node.dwTime = Now();
  m_Notes.push_back(node);
}

void CMoneyTycoon::Draw(const void* world) {
  m_dwNow = Now();
  std::vector<CNode> kept;
  kept.reserve(m_Notes.size());
  for (const CNode& note : m_Notes) {
    const DWORD age = m_dwNow - note.dwTime;
    if (age > kNoteLifeMs) continue;
    kept.push_back(note);
    int shown = 0;
    for (float amount : note.afAmounts) shown += amount != 0.0f ? 1 : 0;
    const float t = static_cast<float>(age) * 0.0005f;
    Vec3 position = note.vPosition;
    position.y -= 3.0f * t;
    position.z += t;
    if (shown == 2) position.x -= 2.0f;
    if (shown == 3) position.x -= 3.0f;
    const float fade = std::min(static_cast<float>(kNoteLifeMs - age) * 0.001f, 1.0f);
    const DWORD alpha = static_cast<DWORD>(fade * 255.0f);
    for (int i = 0; i < 4; ++i) {
      const float amount = note.afAmounts[i];
      if (amount == 0.0f) continue;
      if (note.pWorld == world && m_pfnText != nullptr) {
        char text[64];
        std::snprintf(text, sizeof text, "%c%.0f", amount >= 0.0f ? '+' : '-', amount >= 0.0f ? amount : -amount);
        m_pfnText(position, text, (alpha << 24) | kMoneyNoteColors[i], m_pTextContext);
      }
      position.x += 2.0f;
    }
  }
  m_Notes.swap(kept);
}
