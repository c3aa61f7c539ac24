// Where the media library finds movie clips: the game's resource source,
// so clip names resolve as every data file's do and no name reaches
// anything but the data folders and archives.
#pragma once

class CResourceSource;

namespace se {

// The source clips are opened from from now on (null: none opens).
void VideoSetClipSource(CResourceSource* pSource);
CResourceSource* VideoGetClipSource();

}  // namespace se
