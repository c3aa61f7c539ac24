#include "editor/dialogs/ScenarioFileSummary.h"

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "world/scenario/ScenarioPreview.h"

void CScenarioInfo::Reset(bool images) {
  failed = true;
  name.clear();
  description.clear();
  suggestedPlayers.clear();
  author.clear();
  maps.clear();
  m_bImages = images;
}

bool CScenarioInfo::Load(const char* path) {
  const bool images = m_bImages;
  Reset(images);
  if (path == nullptr || *path == 0) return false;
  try {
    CScenarioPreview preview;
    preview.Reset(images ? 1 : 0, nullptr, 0);
    if (preview.ScanFile(path) != XXX_OK || preview.m_ucFailed != 0) return false;
    name = preview.m_strName.GetText();
    description = preview.m_strDescription.GetText();
    suggestedPlayers = preview.m_strSuggestedPlayers.GetText();
    author = preview.m_strAuthor.GetText();
    for (const SMapPreview& map : preview.m_Maps) {
      SScenarioInfoMap entry;
      entry.name = map.strName.GetText();
      entry.width = map.iWidth;
      entry.height = map.iHeight;
      if (images && map.picture.size() == static_cast<size_t>(kPreviewPicturePixels)) {
        entry.imageWidth = map.iPictureWidth;
        entry.imageHeight = map.iPictureHeight;
        entry.pixels = map.picture;
      }
      maps.push_back(std::move(entry));
    }
  } catch (CXxxException&) {
    Reset(images);
    return false;
  }
  failed = false;
  return true;
}
