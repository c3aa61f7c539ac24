// Voices: one output buffer of fixed size and format that plays one sample
// at a time through a reader. A sound that fits the buffer and does not
// loop plays statically (the buffer is filled once and played once); any
// other streams through the buffer as a ring that the sound thread refills
// up to the play cursor in 32-byte steps.
//
// Every operation on the buffer, the reader or the cursors holds the
// device's lock.
#pragma once

#include <atomic>

#include "platform/d3d9/D3D9Types.h"
#include "platform/dsound/DSoundInterfaces.h"
#include "platform/win32/Win32Types.h"
#include "sound/device/DeviceObject.h"
#include "sound/device/PlayParams.h"
#include "sound/device/SampleData.h"
#include "sound/device/SampleReader.h"
#include "sound/device/SoundDevice.h"

namespace se {

// Buffer flags: position, volume and pan (2-D and software 3-D voices);
// position, volume, 3-D control in hardware (hardware 3-D voices).
inline constexpr DWORD SE_VOICE_FLAGS = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN;
inline constexpr DWORD SE_VOICE_FLAGS_3D =
    DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_CTRLVOLUME | DSBCAPS_CTRL3D | DSBCAPS_LOCHARDWARE;
static_assert(SE_VOICE_FLAGS == 0x100C0 && SE_VOICE_FLAGS_3D == 0x10094);

class CVoice : public CDeviceObject {
 public:
  static constexpr DWORD STATE_IDLE = 0;
  static constexpr DWORD STATE_STATIC = 1;
  static constexpr DWORD STATE_STREAMED = 2;
  // Refills are whole multiples of this many bytes.
  static constexpr DWORD FILL_STEP = 32;

  ~CVoice() override;

  // Plays the sample through the reader from the start offset of the
  // parameters. A null sample or reader does nothing and succeeds.
  virtual DWORD Play(CSampleData* pSample, CSampleReader* pReader, const SPlayParams& params, float fPlayVolume);
  // Play with the voice's own reader for the sample's kind; another kind
  // is 0x80048002 and changes nothing.
  virtual DWORD PlaySample(CSampleData* pSample, const SPlayParams& params, float fPlayVolume);
  virtual const SVoiceFormat* GetFormat() const = 0;
  virtual DWORD GetChannels() const = 0;
  // Microseconds played.
  virtual double GetPlayTime() = 0;
  // The thread's refill of a streamed voice (the caller holds the lock).
  virtual void Update();

  // Fills bytes of the buffer from the write cursor on, through the reader.
  DWORD Fill(DWORD dwBytes);
  void Stop();
  void Pause();
  void Resume();
  bool IsPaused() const { return m_bPaused.load() != 0; }
  // True while the buffer plays, and when its status cannot be read.
  bool IsPlaying();
  // The volume law: the product of the factors and gain, clamped to 0 ... 1,
  // in hundredths of a decibel along the device's volume range.
  DWORD SetGain(float fGain);
  DWORD ApplyVolume();
  // The fade gain (0 ... 1) that the sound engine's fades change while the
  // voice plays; ApplyVolume makes a new one heard.
  void SetPlayVolume(float fPlayVolume);
  float GetPlayVolume();
  // The played bytes counted so far plus the play cursor's advance since.
  DWORD GetPlayedBytes();

  float GetGain() const { return m_fGain; }
  float GetVolume() const { return m_fVolume; }
  float GetPan() const { return m_fPan; }
  DWORD GetState();
  DWORD GetBufferBytes() const { return m_nBufferBytes; }
  DWORD GetWriteCursor();
  IDirectSoundBuffer* GetBuffer() const { return m_pBuffer; }
  CSampleReader* GetReader() const { return m_pReader; }
  bool IsConverting() const { return m_bConverting != 0; }
  const SPlayParams& GetPlayParams() const { return m_PlayParams; }

  // Group and descriptor factors, set by the sound engine from its own
  // thread at any time (then ApplyVolume).
  std::atomic<float> m_fGroupVolume{1.0f};

 protected:
  explicit CVoice(CSoundDevice* pDevice) : m_pDevice(pDevice) {}
  // The buffer for the format with the flags, its size, silence, full
  // volume and both readers.
  DWORD CreateBuffer(DWORD dwRate, WORD wBits, WORD wChannels, DWORD dwDivisor, DWORD dwFlags);
  // A buffer with volume and pan control, its pan in the centre.
  DWORD CreateCentred(const SVoiceFormat& format, WORD wChannels);
  // Played bytes x 1,000,000 / byte rate (0 for a byte rate of 0).
  double PlayTimeAt(double dBytesPerSecond);
  // How far the play cursor has moved since the last pass (once round the
  // ring at most).
  DWORD CursorAdvance(DWORD dwPlayCursor) const;

  CSoundDevice* m_pDevice;
  IDirectSoundBuffer* m_pBuffer = nullptr;
  float m_fGain = 1.0f;
  DWORD m_nBufferBytes = 0;
  DWORD m_nState = STATE_IDLE;
  CSampleReader* m_pReader = nullptr;
  CWaveReader* m_pWaveReader = nullptr;
  COggReader* m_pOggReader = nullptr;
  DWORD m_nWriteCursor = 0;
  float m_fPlayVolume = 1.0f;
  float m_fVolume = 1.0f;
  SPlayParams m_PlayParams;
  DWORD m_nLastPlayCursor = 0;
  DWORD m_nPlayedBytes = 0;
  BYTE m_bConverting = 0;
  float m_fPan = 0.5f;
  std::atomic<BYTE> m_bPaused{0};
};

// Mono or stereo, centred unless panned.
class CVoice2D final : public CVoice {
 public:
  explicit CVoice2D(CSoundDevice* pDevice) : CVoice(pDevice) {}

  DWORD Create(const SVoiceFormat& format);
  const SVoiceFormat* GetFormat() const override { return &m_Format; }
  DWORD GetChannels() const override { return m_Format.bStereo != 0 ? 2 : 1; }
  double GetPlayTime() override;
  // Position 0 (left) ... 1 (right), 0.5 the centre.
  DWORD SetPan(float fPan);
  float GetAppliedPan() const { return m_fAppliedPan; }

 private:
  float m_fAppliedPan = 0.5f;
  SVoiceFormat m_Format;
};

// The common base of the mono 3-D voices.
class CVoice3D : public CVoice {
 public:
  DWORD GetChannels() const override { return 1; }
  const SVoiceFormat* GetFormat() const override { return &m_Format; }
  // Mono: bits / 8 x rate bytes a second.
  double GetPlayTime() override;
  virtual DWORD SetPosition(const D3DVECTOR& position) = 0;
  // The rough distance to the listener times its distance factor.
  virtual float GetListenerDistance();
  // Idle, or muted at the maximum distance and at or beyond it.
  virtual bool IsBeyondMaxDistance();
  virtual DWORD Create(const SVoiceFormat& format) = 0;
  virtual DWORD Apply3D() = 0;

  const D3DVECTOR& GetPosition() const { return m_Position; }

 protected:
  explicit CVoice3D(CSoundDevice* pDevice) : CVoice(pDevice) {}

  SVoiceFormat m_Format;
  D3DVECTOR m_Position{0.0f, 0.0f, 0.0f};
};

// Turns the distance to the listener into gain and pan itself.
class CSoftwareVoice3D final : public CVoice3D {
 public:
  explicit CSoftwareVoice3D(CSoundDevice* pDevice) : CVoice3D(pDevice) {}

  DWORD SetPosition(const D3DVECTOR& position) override;
  DWORD Create(const SVoiceFormat& format) override;
  // Gain: 1 up to the minimum distance, minimum / distance up to the
  // maximum, minimum / maximum beyond (or the voice stops when muted at the
  // maximum distance); pan from the listener's side.
  DWORD Apply3D() override;
  // Above 0.99 becomes 1, below 0.001 becomes 0.001.
  DWORD SetSoftwarePan(float fPan);
  float GetAppliedPan() const { return m_fAppliedPan; }

 private:
  float m_fAppliedPan = 0.5f;
};

// Hands its position to the output layer's 3-D buffer.
class CHardwareVoice3D final : public CVoice3D {
 public:
  explicit CHardwareVoice3D(CSoundDevice* pDevice) : CVoice3D(pDevice) {}
  ~CHardwareVoice3D() override;

  DWORD SetPosition(const D3DVECTOR& position) override;
  DWORD Create(const SVoiceFormat& format) override;
  DWORD Apply3D() override;

  IDirectSound3DBuffer* Get3DBuffer() const { return m_p3DBuffer; }

 private:
  IDirectSound3DBuffer* m_p3DBuffer = nullptr;
};

}  // namespace se
