// SDL events made as the video driver makes them, for tests that push them
// onto SDL's queue, and the check that a display is there to take them.
#pragma once

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>

// Empty when a display is set and SDL's video starts (it stays up, as the
// OpenGL backend keeps it); else why a test needing one is skipped.
inline std::string SdlDisplayMissing() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    return "no display: DISPLAY is not set (scripts/test.sh starts Xvfb when it is installed)";
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return std::string("no display: ") + SDL_GetError();
  return {};
}

inline SDL_Event SdlKeyEvent(Uint32 window, Uint32 type, SDL_Scancode code, Uint16 mod = KMOD_NONE,
                             Uint8 repeat = 0) {
  SDL_Event e{};
  e.type = type;
  e.key.windowID = window;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat;
  e.key.keysym.scancode = code;
  e.key.keysym.mod = mod;
  return e;
}

inline SDL_Event SdlTextEvent(Uint32 window, const char* text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  e.text.windowID = window;
  std::strncpy(e.text.text, text, sizeof e.text.text - 1);
  return e;
}

inline SDL_Event SdlWindowEvent(Uint32 window, Uint8 what, Sint32 data1 = 0, Sint32 data2 = 0) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = window;
  e.window.event = what;
  e.window.data1 = data1;
  e.window.data2 = data2;
  return e;
}

inline SDL_Event SdlMotionEvent(Uint32 window, Sint32 x, Sint32 y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = window;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}

inline SDL_Event SdlButtonEvent(Uint32 window, Uint32 type, Uint8 button, Uint8 clicks, Sint32 x, Sint32 y) {
  SDL_Event e{};
  e.type = type;
  e.button.windowID = window;
  e.button.button = button;
  e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = clicks;
  e.button.x = x;
  e.button.y = y;
  return e;
}

inline SDL_Event SdlWheelEvent(Uint32 window, Sint32 y) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.windowID = window;
  e.wheel.y = y;
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  return e;
}
