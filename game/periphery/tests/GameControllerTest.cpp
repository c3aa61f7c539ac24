/*
 * Drives the game controller through SDL's virtual joystick and compares the camera operations it
 * calls with expected texts. A poll asks the camera access for a copy, moves, turns and perhaps
 * zooms it, and hands it back; the recording camera writes each operation into the fixture's list.
 * The joystick must be attached before the controller is made, because Init looks for the device.
 * Time comes from a variable, so the zoom steps are exact.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "files/Console.h"
#include "game/interface/DynCamera.h"
#include "game/periphery/GameController.h"
#include "platform/dinput/DInput8.h"

namespace {

// The controller gets its cameras from Copy, out of the test's reach, so they record through this
// pointer. It is valid from SetUp to TearDown.
std::vector<std::string>* g_pCameraCalls = nullptr;

// Six significant digits hide the last bits of float arithmetic, and whole numbers print without a
// point, as in "move -1 1".
std::string CameraCall(const char* name, float a, float b) {
  char text[96];
  std::snprintf(text, sizeof(text), "%s %.6g %.6g", name, a, b);
  return text;
}

// A camera that records the three operations the controller calls.
class CRecordingCamera : public CDynCamera {
 public:
  BOOL MoveRelative(float right, float forward) override {
    g_pCameraCalls->push_back(CameraCall("move", right, forward));
    return TRUE;
  }
  BOOL RotateBy(float a, float b) override {
    g_pCameraCalls->push_back(CameraCall("turn", a, b));
    return TRUE;
  }
  BOOL ZoomBy(float distance) override {
    g_pCameraCalls->push_back(CameraCall("zoom", distance, 0.0f));
    return TRUE;
  }
};

// Hands out a fresh recording camera for each copy. The count of cameras handed back tells how
// many polls ran to their end.
class CRecordingAccess : public IGameControllerCamera {
 public:
  std::unique_ptr<CDynCamera> Copy() override { return std::make_unique<CRecordingCamera>(); }
  DWORD HandBack(const CDynCamera&) override {
    ++m_iHandedBack;
    return 0x48000;
  }
  int m_iHandedBack = 0;
};

DWORD g_dwControllerNow = 0;
DWORD ControllerNow() { return g_dwControllerNow; }

// SDL's virtual joystick (8 axes, 16 buttons) behind the SDL backend, and a
// console of the test's own with the nine settings.
class GameControllerTest : public ::testing::Test {
 protected:
  // The console comes before the registration, which puts the settings into it, and the backend is
  // chosen before a test makes its controller.
  void SetUp() override {
    m_pSavedConsole = g_pConsole;
    g_pConsole = nullptr;
    ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
    RegisterGameControllerVariables();
    ASSERT_TRUE(XxxChooseDInputBackend("sdl")) << SDL_GetError();
    g_pCameraCalls = &m_Calls;
    g_dwControllerNow = 0;
  }
  void TearDown() override {
    // The controller goes first, while the joystick and the backend behind its device still exist.
    // The joystick is closed before it is detached.
    m_pController.reset();
    if (m_pJoystick != nullptr) SDL_JoystickClose(m_pJoystick);
    if (m_iVirtual >= 0) SDL_JoystickDetachVirtual(m_iVirtual);
    XxxChooseDInputBackend("null");
    g_pCameraCalls = nullptr;
    g_pConsole->Shutdown();
    g_pConsole = m_pSavedConsole;
    // Registers the settings again now that the earlier console is back, since the one used by the
    // test has been shut down.
    RegisterGameControllerVariables();
  }
  void AttachJoystick() {
    m_iVirtual = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 8, 16, 0);
    ASSERT_GE(m_iVirtual, 0) << SDL_GetError();
    m_pJoystick = SDL_JoystickOpen(m_iVirtual);
    ASSERT_NE(m_pJoystick, nullptr);
  }
  void MakeController() {
    m_pController = std::make_unique<CGameController>();
    m_pController->SetCamera(&m_Access);
    m_pController->SetClock(&ControllerNow);
    ASSERT_EQ(m_pController->Init(), 0x48000u);
  }
  static void Set(const char* name, const char* value) {
    g_pConsole->SetVariable(g_pConsole->FindVariable(name), "%s", value);
  }
  // Raw DirectInput value r: the SDL axis value r - 32768.
  void Axis(int axis, int raw) { SDL_JoystickSetVirtualAxis(m_pJoystick, axis, static_cast<Sint16>(raw - 32768)); }
  void Button(int button, bool down) { SDL_JoystickSetVirtualButton(m_pJoystick, button, down ? 1 : 0); }

  CConsole* m_pSavedConsole = nullptr;
  std::vector<std::string> m_Calls;
  CRecordingAccess m_Access;
  std::unique_ptr<CGameController> m_pController;
  int m_iVirtual = -1;
  SDL_Joystick* m_pJoystick = nullptr;
};

}  // namespace

TEST_F(GameControllerTest, WithoutADeviceThinkReturnsAtOnce) {
  MakeController();
  EXPECT_FALSE(m_pController->HasDevice());
  // Without a device Think answers 0 and not 0x48000, and no camera is handed back.
  EXPECT_EQ(m_pController->Think(), 0u);
  EXPECT_EQ(m_Access.m_iHandedBack, 0);
  EXPECT_TRUE(m_Calls.empty());
  // The null backend enumerates nothing either.
  XxxChooseDInputBackend("null");
  MakeController();
  EXPECT_FALSE(m_pController->HasDevice());
}

TEST_F(GameControllerTest, AxisValuesAndButtons) {
  AttachJoystick();
  MakeController();
  ASSERT_TRUE(m_pController->HasDevice());
  Axis(0, 0);
  Axis(1, 65535);
  Axis(2, 32768);
  Button(3, true);
  m_pController->Think();
  struct AxisCase {
    int axis;
    float value;
  };
  // An axis value is raw / 32768 - 1: 0 gives -1, 32768 gives 0, and 65535 gives 32767 / 32768,
  // just below 1. These are exact in float, so EXPECT_EQ is sufficient. The numbers -1 and 24 are
  // out of range and read as 0.
  for (const AxisCase c : {AxisCase{0, -1.0f}, AxisCase{1, 65535.0f / 32768.0f - 1.0f}, AxisCase{2, 0.0f},
                           AxisCase{-1, 0.0f}, AxisCase{24, 0.0f}, AxisCase{6, -1.0f}}) {
    EXPECT_EQ(m_pController->AxisValue(c.axis), c.value) << "axis " << c.axis;
  }
  EXPECT_LT(m_pController->AxisValue(1), 1.0f);
  EXPECT_GT(m_pController->AxisValue(1), 0.9999f);
  struct ButtonCase {
    int button;
    bool pressed;
  };
  for (const ButtonCase c : {ButtonCase{3, true}, ButtonCase{2, false}, ButtonCase{127, false},
                             ButtonCase{128, false}, ButtonCase{-1, false}}) {
    EXPECT_EQ(m_pController->ButtonPressed(c.button), c.pressed) << "button " << c.button;
  }
}

TEST_F(GameControllerTest, SettingNumbersRoundAfterTheOffset) {
  MakeController();
  struct Case {
    const char* value;
    int number;
  };
  // Fractions above a whole number are dropped, so 1.9 still means 1. The value -1 has to stay -1,
  // for which the axis reads 0 and the button counts as not pressed.
  for (const Case c : {Case{"0", 0}, Case{"1", 1}, Case{"1.4", 1}, Case{"1.5", 1}, Case{"1.9", 1}, Case{"2", 2},
                       Case{"-1", -1}}) {
    Set("ui_JoyPanAxisX", c.value);
    EXPECT_EQ(m_pController->SettingNumber(kJoyPanAxisX), c.number) << c.value;
  }
}

TEST_F(GameControllerTest, OnePollMovesTurnsAndZooms) {
  AttachJoystick();
  Set("ui_JoyPanAxisX", "0");
  Set("ui_JoyPanAxisY", "1");
  Set("ui_JoyPanSpeed", "2");
  Set("ui_JoyTurnAxisX", "3");
  Set("ui_JoyTurnAxisY", "4");
  Set("ui_JoyTurnSpeed", "0.5");
  Set("ui_JoyZoomInButton", "5");
  Set("ui_JoyZoomOutButton", "6");
  Set("ui_JoyZoomSpeed", "4");
  MakeController();
  Axis(0, 49152);  // 0.5
  Axis(1, 16384);  // -0.5
  Axis(3, 0);      // -1
  Axis(4, 40960);  // 0.25
  struct Case {
    bool zoomIn, zoomOut;
    DWORD now;
    std::string zoom;  // empty: no zoom
  };
  // Zooming in is negative, and the step is the time since the last poll times 0.03: 100 ms give 3
  // and so -12 at speed 4, 50 ms give 1.5 and so +6. The first poll has no earlier time and uses
  // 1. Both buttons together cancel out.
  const std::vector<Case> cases = {
      {true, false, 1000, "zoom -4 0"},        // the first poll: step 1.0
      {true, false, 1100, CameraCall("zoom", -4.0f * (100.0f * 0.030000001f), 0.0f)},
      {false, true, 1150, CameraCall("zoom", 4.0f * (50.0f * 0.030000001f), 0.0f)},
      {true, true, 1200, ""},
      {false, false, 1300, ""},
  };
  for (const Case& c : cases) {
    Button(5, c.zoomIn);
    Button(6, c.zoomOut);
    g_dwControllerNow = c.now;
    m_Calls.clear();
    EXPECT_EQ(m_pController->Think(), 0x48000u);
    // Panning is negated: 0.5 and -0.5 at speed 2 become -1 and 1. Turning keeps the sign but
    // takes the Y axis first: 0.25 * 0.5 = 0.125, then -1 * 0.5 = -0.5. Neither depends on the
    // elapsed time, so the text is the same for all five polls.
    std::vector<std::string> expected = {"move -1 1", "turn 0.125 -0.5"};
    if (!c.zoom.empty()) expected.push_back(c.zoom);
    EXPECT_EQ(m_Calls, expected) << "at " << c.now;
    // The time is stored in polls without a zoom too, so a later zoom does not count the pause
    // before it.
    EXPECT_EQ(m_pController->m_dwLastTick, c.now);
  }
  EXPECT_EQ(m_Access.m_iHandedBack, 5);
}

TEST_F(GameControllerTest, DefaultSettingsMoveNothing) {
  AttachJoystick();
  MakeController();
  Axis(0, 65535);
  Button(0, true);
  m_pController->Think();
  // Move and turn are called even when they have nothing to do; a zoom is not.
  EXPECT_EQ(m_Calls, (std::vector<std::string>{"move 0 0", "turn 0 0"}));
}

TEST_F(GameControllerTest, LostDeviceIsAcquiredAgainAtTheNextPoll) {
  AttachJoystick();
  MakeController();
  XxxDInputLoseDevices();
  EXPECT_EQ(m_pController->Think(), 0x48000u);
  EXPECT_EQ(m_Access.m_iHandedBack, 1);
  // A device that is gone cannot be acquired: the poll answers the code.
  XxxDInputLoseDevices();
  SDL_JoystickClose(m_pJoystick);
  // Cleared by hand so that TearDown does not close and detach the joystick a second time.
  m_pJoystick = nullptr;
  SDL_JoystickDetachVirtual(m_iVirtual);
  m_iVirtual = -1;
  EXPECT_EQ(m_pController->Think(), static_cast<DWORD>(DIERR_INPUTLOST));
  EXPECT_EQ(m_Access.m_iHandedBack, 1);
}

TEST(DirectInput8, CreateChecksVersionAndInterface) {
  // The pointer starts as a non-null dummy, so the check below proves that a refused call sets it
  // to null.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(DirectInput8Create(nullptr, 0x0700, IID_IDirectInput8A, &out, nullptr), DIERR_OLDDIRECTINPUTVERSION);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(DirectInput8Create(nullptr, 0x0900, IID_IDirectInput8A, &out, nullptr), DIERR_BETADIRECTINPUTVERSION);
  EXPECT_EQ(DirectInput8Create(nullptr, 0x0800, GUID{}, &out, nullptr), DIERR_INVALIDPARAM);
  ASSERT_EQ(DirectInput8Create(nullptr, 0x0800, IID_IDirectInput8A, &out, nullptr), DI_OK);
  auto* input = static_cast<IDirectInput8A*>(out);
  IDirectInputDevice8A* device = reinterpret_cast<IDirectInputDevice8A*>(1);
  EXPECT_EQ(input->CreateDevice(GUID{}, &device, nullptr), DIERR_DEVICENOTREG);
  EXPECT_EQ(device, nullptr);
  EXPECT_EQ(input->Release(), 0u);
}
