// The camera track of cinematics: an animated 3-D object whose named camera
// track carries the camera's path, and optionally a sequence of full-screen
// images. The map view starts it, sets the elapsed time every frame, lets it
// place the camera and draw its image over the view.
#pragma once

#include "platform/win32/Win32Types.h"

class CW3Camera;
class CW3Device;
class CW3Object;
struct CW3NamedTrack;

// Animation frames per second of a track, and the milliseconds of a frame.
inline constexpr LONG kCameraTrackFramesPerSecond = 30;
inline constexpr LONG kCameraTrackFrameMs = 33;

class CCameraTrack {
 public:
  // The object and the current game time; the object's one named track
  // when it has exactly one, else the track of that name. 0x00048000.
  DWORD Start(CW3Object* object, const char* name);
  void Stop() { m_pObject = nullptr; }
  bool IsRunning() const { return m_pObject != nullptr; }
  void SetElapsed(LONG milliseconds) { m_lElapsed = milliseconds; }
  LONG GetElapsed() const { return m_lElapsed; }
  CW3Object* GetObject() const { return m_pObject; }
  const CW3NamedTrack* GetTrack() const { return m_pTrack; }
  // Frames of the object's animation 0 x 1000 / 30.
  LONG Duration() const;
  // Places the camera at the pose of the frame elapsed / 33; the camera,
  // or null when the pose cannot be read.
  CW3Camera* UpdateCamera(CW3Camera* camera);
  // Draws the object at its animation position.
  void AnimateObject();
  // Draws the current image of the track's image set over the viewport;
  // whether one was drawn.
  bool DrawImage(CW3Device* device);

 private:
  CW3Object* m_pObject = nullptr;
  LONG m_lElapsed = 0;
  const CW3NamedTrack* m_pTrack = nullptr;
};
