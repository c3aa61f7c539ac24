// The engine's one object around the Direct3D 9 device: creation with the
// minimum-card check, mode changes between windowed and full screen, the
// lost-device cycle with the release and restore of the device resources,
// frames with their clear and present, per-frame statistics, the gamma ramp,
// extra swap chains for other windows, and the render-state cache through
// which every state and transform reaches the device only when it changed.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/containers/XxxString.h"
#include "engine/device/W3AdapterList.h"
#include "engine/device/W3Allocated.h"
#include "engine/device/W3DeviceResource.h"
#include "platform/win32/Win32Messages.h"
#include "engine/device/W3DeviceResults.h"
#include "platform/d3d9/D3D9Interfaces.h"

class CW3BufferPool;
class CW3Camera;
class CW3DebugFont;
class CW3FrameCapture;
class CW3OverlayPainter;
class CW3QuadBatch;
class CW3PixelShader;
class CW3ShaderLibrary;
class CW3MaterialStateCache;
class CW3Object;
class CW3ModelData;
struct SW3Animation;
class CW3ObjectManager;
class CW3ShaderManager;
class CW3SpriteBatch;
class CW3VertexShader;
class CW3TextRenderer;
class CW3Device;
class CW3Display;
class CW3Texture;
class CW3TextureTable;
class CW3VertexRange;
class CResourceSource;

// Flags of SW3DisplaySettings.
inline constexpr DWORD W3_DISPLAY_LOCKABLE = 0x01;  // lockable back buffer
inline constexpr DWORD W3_DISPLAY_VSYNC = 0x02;     // wait for the vertical retrace
inline constexpr DWORD W3_DISPLAY_TWOBACKBUFFERS = 0x04;
inline constexpr DWORD W3_DISPLAY_KEEPPLACE = 0x08;  // windowed: the window stays where it is
inline constexpr DWORD W3_DISPLAY_KEEPSTYLE = 0x10;  // the window style stays as it is

struct SW3DisplaySettings {
  SW3AdapterInfo* pAdapter;
  SW3DeviceInfo* pDeviceType;  // inside pAdapter
  BYTE byDepthCode;            // one W3_DEPTH_* bit
  BYTE byMultiSample;          // D3DMULTISAMPLE_TYPE
  DWORD dwFlags;               // W3_DISPLAY_*
  BYTE bWindowed;
  INT nWidth, nHeight;  // 0: the window's client size (windowed) or the previous size
  DWORD dwBitDepth;     // full screen: 15, 16, 24 or 32; 0 keeps the previous format
  HWND hWindow;
  DWORD dwBehaviour;  // D3DCREATE_* vertex processing
};

// A statistics counter: drawing code adds to nFrameCount, the device closes
// each frame's count at its end.
// A rectangle of texture coordinates.
struct SW3TexRect {
  float uL, vT, uR, vB;
};

struct SW3Counter : SW3Allocated {
  CXxxString name;
  INT nFrameCount;
  INT nLastCount;
  float fSmoothed;
  CW3Device* pDevice;
  SW3Counter* pNext;
  SW3Counter* pPrev;
};

// The recorded values of the state cache and which of them changed since the
// last commit.
struct SW3StateFrame {
  DWORD renderStates[XXX_D3DRS_COUNT];
  DWORD renderChanged[7];
  DWORD stageStates[8][XXX_D3DTSS_COUNT];
  DWORD stageChanged[8][2];
  DWORD samplerStates[8][XXX_D3DSAMP_COUNT];
  DWORD samplerChanged[8];
  D3DMATRIX transforms[20];
  DWORD transformChanged;
};

// One state of a preset of the state cache.
struct SW3PresetState {
  DWORD state;
  DWORD value;
};

class CW3Device : public SW3Allocated {
 public:
  CW3Device();
  CW3Device(const CW3Device&) = delete;
  CW3Device& operator=(const CW3Device&) = delete;
  // Shuts down what is still open.
  ~CW3Device();

  // Creation and modes.
  DWORD Init(CW3Display* display, SW3DisplaySettings* settings);
  DWORD Reset(SW3DisplaySettings* settings);
  DWORD ResetDevice(D3DPRESENT_PARAMETERS* parameters);
  DWORD ResizeWindowed(DWORD bitDepth, INT width, INT height);
  DWORD CheckLost();
  DWORD CreateSwapChain(IDirect3DSwapChain9** swapChain, HWND window, INT width, INT height);
  void Shutdown();

  // Frames.
  DWORD BeginFrame(D3DCOLOR colour, const RECT* clearRect, IDirect3DSwapChain9* swapChain);
  DWORD EndFrame(const RECT* sourceRect, const RECT* destRect, IDirect3DSwapChain9* swapChain, BOOL endScene,
                 HWND destWindow);
  DWORD Clear(const RECT* rect, BOOL clearColour, BOOL clearDepth, D3DCOLOR colour, float depth);
  // The light of the index and its switch, passed to the Direct3D device;
  // its result (W3_E_INVALIDARG without one).
  DWORD SetLight(DWORD index, const D3DLIGHT9* light);
  DWORD LightEnable(DWORD index, BYTE on);
  DWORD GetLight(DWORD index, D3DLIGHT9* light);
  // Stencil bits of the depth code: D24S8 8, D24X4S4 4, D15S1 1, others 0.
  int GetStencilBits() const;
  void SetCamera(CW3Camera* camera);
  DWORD GetViewport(RECT* rect, float* minZ, float* maxZ);
  void SetGamma(float gamma);
  float GetGamma() const { return m_fGamma; }
  void ApplyGammaRamp();
  float GetFrameRate() const { return m_fFrameRate; }
  float GetSmoothedFrameRate() const { return m_fSmoothedFrameRate; }
  DWORD GetFrameTick() const { return m_dwFrameTick; }
  void BeginFrameStatistics();
  void EndFrameStatistics();
  SW3Counter* AddCounter(const char* name);
  void RemoveCounter(SW3Counter* counter);
  void RemoveAllCounters();
  SW3Counter* GetFirstCounter() const { return m_pCounters; }
  SW3Counter* GetFacesCounter() const { return m_pFacesCounter; }
  SW3Counter* GetDPCounter() const { return m_pDPCounter; }
  SW3Counter* GetDrawImageCounter() const { return m_pDrawImageCounter; }

  // Device resources.
  void AddResource(CW3DeviceResource* resource);
  void RemoveResource(CW3DeviceResource* resource);
  CW3DeviceResource* GetFirstResource() const { return m_pResources; }

  // Pooled vertex buffers (engine/device/W3BufferPool.h): 0x80048008 when no
  // memory is left, the Direct3D error when a new buffer cannot be made.
  DWORD AllocVertexRange(UINT size, DWORD usage, DWORD fvf, D3DPOOL pool, UINT stride, CW3VertexRange** range);
  CW3BufferPool* GetBufferPool() const { return m_pBufferPool; }

  // Debug text (engine/device/W3DebugFont.h). The default font is made on
  // first use and lives until Shutdown; DrawDebugText draws nothing and
  // succeeds while the device is lost.
  DWORD GetDebugFont(CW3DebugFont** font);
  DWORD DrawDebugText(CW3DebugFont* font, INT subTextureIndex, INT left, INT top, const char* text, D3DCOLOR colour,
                      INT tabWidth, INT lineSpacing, const RECT* clipRect);
  CW3TextRenderer* GetTextRenderer() const { return m_pTextRenderer; }
  // Screen-space quads (engine/device/W3Quads2D.cpp). Flags: 1 linear
  // minification and magnification, 2 mip filtering (linear with 1, else
  // point), 4 depth test and write, 8 additive blending; mask draws only
  // texels of alpha 0. A diffuse colour of 0 draws nothing.
  DWORD DrawQuad2D(CW3Texture* texture, const RECT* dest, const RECT* source, const SW3TexRect* texRect,
                   D3DCOLOR diffuse, D3DCOLOR specular, BYTE mask, DWORD flags);
  // Combines the texture with a second one through a dot-product stage
  // setup; without a second texture or that capability, DrawQuad2D.
  DWORD DrawQuad2DTwoTextures(CW3Texture* texture, const RECT* dest, const RECT* source, const SW3TexRect* texRect,
                              D3DCOLOR diffuse, D3DCOLOR specular, BYTE mask, DWORD flags, CW3Texture* second,
                              D3DCOLOR textureFactor);
  // The plain quad with a colour at each corner (top-left, top-right,
  // bottom-right, bottom-left); a corner of 0 draws that corner clear.
  DWORD DrawQuad2DCorners(CW3Texture* texture, const RECT* dest, const RECT* source, const SW3TexRect* texRect,
                          const D3DCOLOR (&corners)[4], D3DCOLOR specular, BYTE mask, DWORD flags);
  // The plain quad drawn through the pixel shader, which reads the shader
  // value as the second vertex colour (in place of specular); without a shader or pixel-shader support,
  // DrawQuad2D.
  DWORD DrawQuad2DShaded(CW3Texture* texture, const RECT* dest, const RECT* source, const SW3TexRect* texRect,
                         D3DCOLOR diffuse, D3DCOLOR specular, BYTE mask, DWORD flags, CW3PixelShader* shader,
                         DWORD shaderValue);
  // A square of half size halfSize turned by angle degrees about centre.
  DWORD DrawQuad2DRotated(CW3Texture* texture, POINT centre, float angle, float halfSize, const RECT* source,
                          const SW3TexRect* texRect, D3DCOLOR diffuse, D3DCOLOR specular, BYTE mask, DWORD flags);
  void BeginQuadBatch(INT quads, bool depth);
  // A colour of alpha 0 adds nothing and succeeds.
  DWORD AddBatchQuad(CW3Texture* texture, const RECT* dest, const RECT* source, D3DCOLOR colour);
  DWORD FlushQuadBatch();
  CW3QuadBatch* GetQuadBatch() const { return m_pQuadBatch; }

  // Shaders (engine/shaders/W3ShaderManager.h), forwarded to the shader
  // manager: W3_E_NODEVICEOBJECT before Init made it.
  DWORD CreateVertexShader(CW3VertexShader** shader, const char* text, const D3DVERTEXELEMENT9* elements);
  DWORD CreateVertexShaderFromTokens(CW3VertexShader** shader, const DWORD* tokens, const D3DVERTEXELEMENT9* elements);
  DWORD CreatePixelShader(CW3PixelShader** shader, const char* text);
  DWORD CreatePixelShaderFromTokens(CW3PixelShader** shader, const DWORD* tokens);
  // Binds the pixel shader's Direct3D object (null: none).
  DWORD SetPixelShader(CW3PixelShader* shader);
  // The shader's declaration, then (when that succeeded) the shader itself.
  DWORD SetVertexShaderPair(CW3VertexShader* shader);
  CW3ShaderManager* GetShaderManager() const { return m_pShaderManager; }
  CW3ShaderLibrary* GetShaderLibrary() const { return m_pShaderLibrary; }
  CW3MaterialStateCache* GetMaterialStateCache() const { return m_pMaterialStateCache; }
  CW3SpriteBatch* GetSpriteBatch() const { return m_pSpriteBatch; }

  // The painter (not owned; null removes it) that EndFrame attaches, lets
  // paint and detaches before the scene ends.
  void SetOverlayPainter(CW3OverlayPainter* painter) { m_pOverlayPainter = painter; }
  CW3OverlayPainter* GetOverlayPainter() const { return m_pOverlayPainter; }

  // Frame capture (engine/device/W3FrameCapture.h): with a prefix any
  // capture is replaced by a new one started with the arguments (deleted
  // again when it cannot start); without one (null or empty) the capture is
  // stopped and deleted. While a capture exists EndFrame grabs every frame.
  DWORD SetCapture(const char* prefix, INT firstRow, INT rowCount);
  CW3FrameCapture* GetCapture() const { return m_pCapture; }
  // Makes the rectangle with the depth range the device's viewport and sets
  // it on the Direct3D device; the Direct3D result.
  DWORD SetViewport(const RECT* rect, float minZ, float maxZ);
  // The adapter and device type the device was made on (null before).
  SW3AdapterInfo* GetAdapterInfo() const { return m_pAdapter; }
  SW3DeviceInfo* GetDeviceTypeInfo() const { return m_pDeviceType; }

  // Binds the texture (frame 0) or its numbered frame to the stage, past the
  // state cache; null unbinds the stage.
  DWORD SetTexture(DWORD stage, CW3Texture* texture, INT frame);

  // Capability queries.
  bool HasVertexShaders() const { return (m_Caps.VertexShaderVersion & 0xFFFFu) > 0x0100u; }
  bool HasVertexShaders2() const { return ((m_Caps.VertexShaderVersion >> 8) & 0xFFu) >= 2; }
  bool HasPixelShaders() const { return (m_Caps.PixelShaderVersion & 0xFFFFu) > 0x0100u; }
  bool HasPixelShaders2() const { return ((m_Caps.PixelShaderVersion >> 8) & 0xFFu) >= 2; }
  bool CanSetGamma() const;

  // Direct3D pass-throughs.
  UINT GetAvailableTextureMem();
  ULONG GetDeviceRefCount();
  DWORD CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                    IDirect3DSurface9** surface);
  DWORD GetBackBuffer(UINT backBuffer, IDirect3DSurface9** surface);
  DWORD SetRenderTarget(DWORD index, IDirect3DSurface9* surface);

  // The render-state cache. The setters record and mark; nothing reaches the
  // device before CommitRenderStates. State numbers and stages outside the
  // Direct3D 9 ranges are ignored.
  DWORD SetRenderStateCached(D3DRENDERSTATETYPE state, DWORD value);
  DWORD SetTextureStageStateCached(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value);
  DWORD SetSamplerStateCached(DWORD stage, D3DSAMPLERSTATETYPE state, DWORD value);
  DWORD SetTransformCached(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* matrix);
  DWORD GetTransformCached(D3DTRANSFORMSTATETYPE type, D3DMATRIX* matrix);
  DWORD GetRenderStateCached(D3DRENDERSTATETYPE state, DWORD* value);
  // The value the state frame holds for a sampler state of a stage.
  DWORD GetSamplerStateCached(DWORD stage, D3DSAMPLERSTATETYPE state, DWORD* value);
  // The inverse of a cached transform, computed again only after the
  // transform changed (the identity for a matrix without one).
  DWORD GetInverseTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* matrix);
  DWORD CommitRenderStates();
  DWORD DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* vertices, UINT stride);
  DWORD DrawPrimitive(D3DPRIMITIVETYPE type, UINT firstVertex, UINT count);
  void SetFvfNoShader(DWORD fvf);
  void SetMipFiltering(bool on, float bias);
  void RecordDefaultStates();
  void ResetDefaultStates();
  void Set3DBlendStates();
  void Set2DStates();
  // A copy of the state frame in a block of the memory control, given back
  // with XxxFree.
  SW3StateFrame* CopyStateFrame() const;
  // The slot of a transform type; -1 for a type without one.
  static int TransformSlot(D3DTRANSFORMSTATETYPE type);

  // What the last successful Reset chose.
  IDirect3DDevice9* GetD3DDevice() const { return m_pD3DDevice; }
  CW3Display* GetDisplay() const { return m_pDisplay; }
  const D3DCAPS9& GetCaps() const { return m_Caps; }
  const D3DPRESENT_PARAMETERS& GetPresentParameters() const { return m_PresentParams; }
  D3DFORMAT GetDisplayFormat() const { return m_DisplayFormat; }
  INT GetModeChangeCount() const { return m_nModeChanges; }
  bool IsWindowed() const { return m_bWindowed != 0; }
  INT GetWidth() const { return m_nWidth; }
  INT GetHeight() const { return m_nHeight; }
  BYTE GetDepthCode() const { return m_byDepthCode; }
  const RECT& GetClientRect() const { return m_ClientRect; }
  const D3DVIEWPORT9& GetD3DViewport() const { return m_Viewport; }
  const SW3StateFrame& GetStateFrame() const { return m_StateFrame; }
  DWORD GetAppliedRenderState(DWORD state) const { return m_AppliedRenderStates[state]; }
  DWORD GetAppliedStageState(DWORD stage, DWORD state) const { return m_AppliedStageStates[stage][state]; }
  DWORD GetAppliedSamplerState(DWORD stage, DWORD state) const { return m_AppliedSamplerStates[stage][state]; }
  UINT GetMeasuredTextureMem() const { return m_dwAvailableTextureMem; }

  // Textures (engine/texture/W3DeviceTextures.cpp).
  using PFN_W3PROGRESS = void (*)(void* context, float progress);
  DWORD CreateTexture(CW3Texture** texture, UINT width, UINT height, D3DFORMAT format, UINT levels);
  DWORD LoadTexture(CW3Texture** texture, CResourceSource* provider, const char* name, INT group, INT levels,
                    bool deferred);
  DWORD UnloadTextureGroup(INT group, PFN_W3PROGRESS progress, void* context);
  // Reloads the texture of that name (any group) through the provider;
  // 0x00048001 when no texture has the name.
  DWORD ReloadTexture(const char* name, CResourceSource* provider);
  // Every named texture of the group (0: all) that the provider has is read
  // again from it now (or on first use, when it was deferred).
  void ReloadTexturesFrom(CResourceSource* provider, INT group);
  // Every named texture of the group (0: all) is read again from its own
  // provider on its next use.
  void ReloadTexturesOnUse(INT group);
  void UnloadAllTextures();
  CW3TextureTable& TextureTable();
  CW3Texture* GetFirstUnnamedTexture() const { return m_pUnnamedTextures; }

  // Shared 3-D objects (engine/objects/W3DeviceObjects.cpp), forwarded to
  // the object manager: W3_E_NODEVICEOBJECT before Init made it (deleting
  // a group then succeeds). A group is an identifier compared by value;
  // none means every group.
  DWORD LoadObject(CW3Object** object, CResourceSource* mainProvider, const char* name, bool loadTextures,
                   INT_PTR group, bool deferred, CResourceSource* fallbackProvider);
  DWORD ReleaseObject(CW3Object* object);
  DWORD DeleteObjectGroup(std::optional<INT_PTR> group, PFN_W3PROGRESS progress, void* context);
  // Every object drops what it holds for the time of a load: each reads its
  // file again on first use or at the next LoadAllObjects.
  DWORD TempUnloadAllObjects();
  DWORD ReloadObjectGroup(std::optional<INT_PTR> group, PFN_W3PROGRESS progress, void* context);
  DWORD LoadAllObjects(std::optional<INT_PTR> group, PFN_W3PROGRESS progress, void* context);
  DWORD ChangeObjectSource(CResourceSource* provider, std::optional<INT_PTR> group);
  // An object set up from a model held in memory (textures loaded, no
  // group, no fallback), not entered in the manager's table; released with
  // ReleaseObject, which destroys it at once. On a failure *object stays
  // null and the object is gone.
  DWORD CreateObjectFromModel(CW3Object** object, CResourceSource* provider, const char* name,
                              const CW3ModelData& model, const std::vector<SW3Animation>& animations);
  // The preview pass: light 0 becomes one white directional light and every
  // object of the manager is realized and drawn once (its warm-up draw); an
  // object that cannot be drawn is passed over. The number drawn in *drawn.
  DWORD PreviewObjects(int* drawn);
  // Destroys the object manager with every object and makes an empty one
  // in the resource list (0x80048008 when memory runs out: no manager then).
  DWORD RecreateObjectManager();
  CW3ObjectManager* GetObjectManager() const { return m_pObjectManager; }

  // Screenshots (engine/W3Screenshot.cpp). The next EndFrame saves the back
  // buffer under the name; a tiled shot renders the view once per tile,
  // saves the tiles into a private folder made for the shot and stitches
  // them when the last one is taken.
  void RequestScreenshot(const char* fileName);
  DWORD RequestTiledScreenshot(const char* fileName, const RECT* rect, INT across, INT down);
  DWORD SaveR5G6B5Tga(const WORD* pixels, UINT width, UINT height, const char* fileName);
  bool IsTiledScreenshotRunning() const { return m_pTiledShot != nullptr; }
  // The folder of the running tiled shot's tiles; empty without one.
  std::string GetTileFolder() const;

  INT m_nTextureDetail = 1;
  BYTE m_bCompressTextures = 0;
  DWORD m_dwMaxTextureSize = 2048;
  BYTE m_bReducedStages = 0;
  // The compatibility switch of older cards, set from the graphics
  // settings.
  BYTE m_bCompatible = 0;

 private:
  friend class CW3Texture;

  void TakeScreenshot();
  void ApplyTileProjection();
  void EndTiledScreenshot();

  DWORD ResetWithParameters(D3DPRESENT_PARAMETERS* parameters);
  DWORD ChangeMode(SW3DisplaySettings* settings, D3DPRESENT_PARAMETERS* parameters, D3DFORMAT* displayFormat);
  DWORD CreateD3DDevice(SW3DisplaySettings* settings, D3DPRESENT_PARAMETERS* parameters);
  void ReleaseAll();
  void ApplyQuadFlags(DWORD sampler, BYTE mask, DWORD flags);
  void UndoQuadFlags(DWORD sampler, BYTE mask, DWORD flags);
  // The start of the one-texture quad forms: the texture bound to stage 0,
  // the 2-D states and the quad's flags set, the text vertex format chosen;
  // gives the quad's corners and texture coordinates.
  DWORD BeginQuad2D(CW3Texture* texture, const RECT& dest, const RECT* source, const SW3TexRect* texRect, BYTE mask,
                    DWORD flags, float (&xy)[4][2], SW3TexRect& uv);
  void ApplyPreset(const SW3PresetState* render, std::size_t renderCount, const SW3PresetState* stage0,
                   std::size_t stage0Count);

  // The state cache.
  D3DTRANSFORMSTATETYPE m_TransformSlots[20] = {};
  DWORD m_AppliedRenderStates[XXX_D3DRS_COUNT] = {};
  DWORD m_AppliedStageStates[8][XXX_D3DTSS_COUNT] = {};
  DWORD m_AppliedSamplerStates[8][XXX_D3DSAMP_COUNT] = {};
  SW3StateFrame m_StateFrame = {};
  // Inverses of the transform slots; bit n: slot n's is current.
  D3DMATRIX m_aInverseTransforms[20] = {};
  DWORD m_dwInverseValid = 0;
  // Which words of the frame's change marks may have a mark: bits 0-6 the
  // render-state words, 8 + 2 * stage + word the stage-state words, 24 +
  // stage the sampler words; the commit visits only those.
  DWORD m_dwMarkedWords = 0;

  INT m_nWidth = 0;
  INT m_nHeight = 0;
  DWORD m_dwFlags = 0;
  DWORD m_dwBehaviour = 0;
  BYTE m_byDepthCode = 0;
  BYTE m_byMultiSample = 0;
  SW3AdapterInfo* m_pAdapter = nullptr;
  SW3DeviceInfo* m_pDeviceType = nullptr;
  HWND m_hWindow = nullptr;
  D3DCAPS9 m_Caps = {};
  D3DPRESENT_PARAMETERS m_PresentParams = {};
  D3DFORMAT m_DisplayFormat = D3DFMT_UNKNOWN;
  INT m_nModeChanges = 0;
  BYTE m_bWindowed = 0;
  RECT m_ClientRect = {};
  CW3DeviceResource* m_pResources = nullptr;
  CW3BufferPool* m_pBufferPool = nullptr;
  CW3TextRenderer* m_pTextRenderer = nullptr;
  CW3QuadBatch* m_pQuadBatch = nullptr;
  CW3ShaderManager* m_pShaderManager = nullptr;
  CW3SpriteBatch* m_pSpriteBatch = nullptr;
  CW3ShaderLibrary* m_pShaderLibrary = nullptr;
  CW3MaterialStateCache* m_pMaterialStateCache = nullptr;
  CW3ObjectManager* m_pObjectManager = nullptr;
  CW3OverlayPainter* m_pOverlayPainter = nullptr;
  CW3DebugFont* m_pDebugFont = nullptr;
  CW3FrameCapture* m_pCapture = nullptr;
  CW3Display* m_pDisplay = nullptr;
  D3DVIEWPORT9 m_Viewport = {};
  SW3Counter* m_pFacesCounter = nullptr;
  SW3Counter* m_pDPCounter = nullptr;
  SW3Counter* m_pDrawImageCounter = nullptr;
  UINT m_dwAvailableTextureMem = 0;
  IDirect3DDevice9* m_pD3DDevice = nullptr;
  SW3Counter* m_pCounters = nullptr;
  BYTE m_bGammaDirty = 0;
  float m_fGamma = 1.0f;
  float m_fSmoothedFrameRate = 0.0f;
  float m_fFrameRate = 0.0f;
  DWORD m_dwFrameTick = 0;
  CW3TextureTable* m_pTextureTable = nullptr;
  CW3Texture* m_pUnnamedTextures = nullptr;
  CXxxString m_ScreenshotName;
  BYTE m_bScreenshotRequested = 0;
  struct SW3TiledShot* m_pTiledShot = nullptr;
};
