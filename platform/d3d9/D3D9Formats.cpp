/*
 * Answers questions about Direct3D 9 formats, primitives and state defaults from switches and one
 * constant table. The row functions try the block size first and fall back to bits per pixel, so a
 * format added to either switch gets its row layout from there. The three default lookups share
 * one scheme: they return the value and report through an optional flag whether the state number
 * is known. The pixel writer packs a D3DCOLOR for the fill code. No function keeps state between
 * calls, so they can be called in any order.
 */
#include "platform/d3d9/D3D9Formats.h"

#include <cstring>

// Each size listed is a multiple of 8, which lets XxxD3DPackedRowBytes divide by 8 without losing
// bits. A format of an odd size would need that division changed.
UINT XxxD3DFormatBitsPerPixel(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_A32B32G32R32F:
      return 128;
    case D3DFMT_A16B16G16R16:
    case D3DFMT_A16B16G16R16F:
    case D3DFMT_Q16W16V16U16:
    case D3DFMT_G32R32F:
      return 64;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A2B10G10R10:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
    case D3DFMT_G16R16:
    case D3DFMT_A2R10G10B10:
    case D3DFMT_X8L8V8U8:
    case D3DFMT_Q8W8V8U8:
    case D3DFMT_V16U16:
    case D3DFMT_A2W10V10U10:
    case D3DFMT_D32:
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4:
    case D3DFMT_D32F_LOCKABLE:
    case D3DFMT_D24FS8:
    case D3DFMT_G16R16F:
    case D3DFMT_R32F:
    case D3DFMT_INDEX32:
      return 32;
    case D3DFMT_R8G8B8:
      return 24;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A8R3G3B2:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8P8:
    case D3DFMT_A8L8:
    case D3DFMT_V8U8:
    case D3DFMT_L6V5U5:
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D15S1:
    case D3DFMT_D16:
    case D3DFMT_L16:
    case D3DFMT_R16F:
    case D3DFMT_INDEX16:
      return 16;
    case D3DFMT_R3G3B2:
    case D3DFMT_A8:
    case D3DFMT_P8:
    case D3DFMT_L8:
    case D3DFMT_A4L4:
      return 8;
    // The DXT formats end up here as well as unknown ones, so a 0 alone does not mean that a
    // format is unknown; ask XxxD3DFormatBlockBytes too.
    default:
      return 0;
  }
}

// Doubles as the test for a block format: the two row functions below treat any result but 0 as
// one.
UINT XxxD3DFormatBlockBytes(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_DXT1:
      return 8;
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
      return 16;
    default:
      return 0;
  }
}

UINT XxxD3DPackedRowBytes(D3DFORMAT format, UINT width) {
  // Rounds up to whole blocks, as a partly covered block is stored in full: DXT1 at width 5 gives
  // (5 + 3) / 4 = 2 blocks, so 16 bytes.
  if (const UINT block = XxxD3DFormatBlockBytes(format)) return ((width + 3) / 4) * block;
  // R5G6B5 at width 5 gives 5 * 2 = 10 bytes. There is no padding in this figure, so it can be
  // smaller than the pitch of a locked surface.
  return width * (XxxD3DFormatBitsPerPixel(format) / 8);
}

UINT XxxD3DRowCount(D3DFORMAT format, UINT height) {
  // Times the packed row bytes this gives the size of an image: DXT1 at 5 x 6 has (6 + 3) / 4 = 2
  // rows of 16 bytes, 32 in all.
  if (XxxD3DFormatBlockBytes(format) != 0) return (height + 3) / 4;
  return XxxD3DFormatBitsPerPixel(format) != 0 ? height : 0;
}

bool XxxD3DFitsTextureCaps(const D3DCAPS9& caps, UINT width, UINT height) {
  return (caps.MaxTextureWidth == 0 || width <= caps.MaxTextureWidth) &&
         (caps.MaxTextureHeight == 0 || height <= caps.MaxTextureHeight);
}

// A depth format added here also needs its size in XxxD3DFormatBitsPerPixel and, if it carries
// stencil bits, an entry in XxxD3DHasStencil; the three lists are kept by hand.
bool XxxD3DIsDepthFormat(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D32:
    case D3DFMT_D15S1:
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4:
    case D3DFMT_D16:
    case D3DFMT_D32F_LOCKABLE:
    case D3DFMT_D24FS8:
      return true;
    default:
      return false;
  }
}

bool XxxD3DHasStencil(D3DFORMAT format) {
  return format == D3DFMT_D15S1 || format == D3DFMT_D24S8 || format == D3DFMT_D24X4S4 || format == D3DFMT_D24FS8;
}

DWORD XxxD3DFloatBits(float value) {
  DWORD bits;
  // Copies the bits instead of converting the number: 1.0f becomes 0x3F800000, where a cast would
  // give 1. Reading the float through a DWORD pointer would break the aliasing rules.
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

namespace {

// One row of the table of defaults; float-valued states hold the bits of the float, not its
// whole-number value.
struct SStateDefault {
  DWORD state;
  DWORD value;
};

// Every render state with its value on a fresh device. D3DRS_ZENABLE is on
// only with an automatic depth buffer; the device sets it at creation.
const SStateDefault kRenderStateDefaults[] = {
    {D3DRS_ZENABLE, D3DZB_FALSE},
    {D3DRS_FILLMODE, D3DFILL_SOLID},
    {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
    {D3DRS_ZWRITEENABLE, TRUE},
    {D3DRS_ALPHATESTENABLE, FALSE},
    {D3DRS_LASTPIXEL, TRUE},
    {D3DRS_SRCBLEND, D3DBLEND_ONE},
    {D3DRS_DESTBLEND, D3DBLEND_ZERO},
    {D3DRS_CULLMODE, D3DCULL_CCW},
    {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
    {D3DRS_ALPHAREF, 0},
    {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
    {D3DRS_DITHERENABLE, FALSE},
    {D3DRS_ALPHABLENDENABLE, FALSE},
    {D3DRS_FOGENABLE, FALSE},
    {D3DRS_SPECULARENABLE, FALSE},
    {D3DRS_FOGCOLOR, 0},
    {D3DRS_FOGTABLEMODE, D3DFOG_NONE},
    {D3DRS_FOGSTART, 0x00000000u},  // 0.0f
    {D3DRS_FOGEND, 0x3F800000u},    // 1.0f
    {D3DRS_FOGDENSITY, 0x3F800000u},
    {D3DRS_RANGEFOGENABLE, FALSE},
    {D3DRS_STENCILENABLE, FALSE},
    {D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP},
    {D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP},
    {D3DRS_STENCILPASS, D3DSTENCILOP_KEEP},
    {D3DRS_STENCILFUNC, D3DCMP_ALWAYS},
    {D3DRS_STENCILREF, 0},
    {D3DRS_STENCILMASK, 0xFFFFFFFFu},
    {D3DRS_STENCILWRITEMASK, 0xFFFFFFFFu},
    {D3DRS_TEXTUREFACTOR, 0xFFFFFFFFu},
    {D3DRS_WRAP0, 0},
    {D3DRS_WRAP1, 0},
    {D3DRS_WRAP2, 0},
    {D3DRS_WRAP3, 0},
    {D3DRS_WRAP4, 0},
    {D3DRS_WRAP5, 0},
    {D3DRS_WRAP6, 0},
    {D3DRS_WRAP7, 0},
    {D3DRS_CLIPPING, TRUE},
    {D3DRS_LIGHTING, TRUE},
    {D3DRS_AMBIENT, 0},
    {D3DRS_FOGVERTEXMODE, D3DFOG_NONE},
    {D3DRS_COLORVERTEX, TRUE},
    {D3DRS_LOCALVIEWER, TRUE},
    {D3DRS_NORMALIZENORMALS, FALSE},
    {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
    {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2},
    {D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL},
    {D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL},
    {D3DRS_VERTEXBLEND, D3DVBF_DISABLE},
    {D3DRS_CLIPPLANEENABLE, 0},
    {D3DRS_POINTSIZE, 0x3F800000u},
    {D3DRS_POINTSIZE_MIN, 0x3F800000u},
    {D3DRS_POINTSPRITEENABLE, FALSE},
    {D3DRS_POINTSCALEENABLE, FALSE},
    {D3DRS_POINTSCALE_A, 0x3F800000u},
    {D3DRS_POINTSCALE_B, 0x00000000u},
    {D3DRS_POINTSCALE_C, 0x00000000u},
    {D3DRS_MULTISAMPLEANTIALIAS, TRUE},
    {D3DRS_MULTISAMPLEMASK, 0xFFFFFFFFu},
    {D3DRS_PATCHEDGESTYLE, D3DPATCHEDGE_DISCRETE},
    {D3DRS_DEBUGMONITORTOKEN, D3DDMT_ENABLE},
    {D3DRS_POINTSIZE_MAX, 0x42800000u},  // 64.0f
    {D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE},
    {D3DRS_COLORWRITEENABLE, 0x0000000Fu},
    {D3DRS_TWEENFACTOR, 0x00000000u},
    {D3DRS_BLENDOP, D3DBLENDOP_ADD},
    {D3DRS_POSITIONDEGREE, D3DDEGREE_CUBIC},
    {D3DRS_NORMALDEGREE, D3DDEGREE_LINEAR},
    {D3DRS_SCISSORTESTENABLE, FALSE},
    {D3DRS_SLOPESCALEDEPTHBIAS, 0},
    {D3DRS_ANTIALIASEDLINEENABLE, FALSE},
    {D3DRS_MINTESSELLATIONLEVEL, 0x3F800000u},
    {D3DRS_MAXTESSELLATIONLEVEL, 0x3F800000u},
    {D3DRS_ADAPTIVETESS_X, 0x00000000u},
    {D3DRS_ADAPTIVETESS_Y, 0x00000000u},
    {D3DRS_ADAPTIVETESS_Z, 0x3F800000u},
    {D3DRS_ADAPTIVETESS_W, 0x00000000u},
    {D3DRS_ENABLEADAPTIVETESSELLATION, FALSE},
    {D3DRS_TWOSIDEDSTENCILMODE, FALSE},
    {D3DRS_CCW_STENCILFAIL, D3DSTENCILOP_KEEP},
    {D3DRS_CCW_STENCILZFAIL, D3DSTENCILOP_KEEP},
    {D3DRS_CCW_STENCILPASS, D3DSTENCILOP_KEEP},
    {D3DRS_CCW_STENCILFUNC, D3DCMP_ALWAYS},
    {D3DRS_COLORWRITEENABLE1, 0x0000000Fu},
    {D3DRS_COLORWRITEENABLE2, 0x0000000Fu},
    {D3DRS_COLORWRITEENABLE3, 0x0000000Fu},
    {D3DRS_BLENDFACTOR, 0xFFFFFFFFu},
    {D3DRS_SRGBWRITEENABLE, 0},
    {D3DRS_DEPTHBIAS, 0},
    {D3DRS_WRAP8, 0},
    {D3DRS_WRAP9, 0},
    {D3DRS_WRAP10, 0},
    {D3DRS_WRAP11, 0},
    {D3DRS_WRAP12, 0},
    {D3DRS_WRAP13, 0},
    {D3DRS_WRAP14, 0},
    {D3DRS_WRAP15, 0},
    {D3DRS_SEPARATEALPHABLENDENABLE, FALSE},
    {D3DRS_SRCBLENDALPHA, D3DBLEND_ONE},
    {D3DRS_DESTBLENDALPHA, D3DBLEND_ZERO},
    {D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD},
};

// Searches from the front, so the first entry of a state counts. On a miss *value is left alone,
// and the caller must have set it beforehand.
template <size_t N>
bool FindDefault(const SStateDefault (&table)[N], DWORD state, DWORD* value) {
  for (const SStateDefault& entry : table) {
    if (entry.state == state) {
      *value = entry.value;
      return true;
    }
  }
  return false;
}

void Report(bool* defined, bool value) {
  if (defined != nullptr) *defined = value;
}

}  // namespace

DWORD XxxD3DDefaultRenderState(DWORD state, bool* defined) {
  // This 0 is what an undefined state number returns, since FindDefault does not write on a miss.
  DWORD value = 0;
  Report(defined, FindDefault(kRenderStateDefaults, state, &value));
  return value;
}

DWORD XxxD3DDefaultTextureStageState(DWORD stage, DWORD type, bool* defined) {
  // Only the stage is judged here; the default case below takes the answer back when the type
  // turns out to be unknown.
  Report(defined, stage < XXX_D3D_TEXTURE_STAGES);
  if (stage >= XXX_D3D_TEXTURE_STAGES) return 0;
  switch (type) {
    case D3DTSS_COLOROP:
      // On a fresh device only stage 0 works; the disabled operation of stage 1 ends the chain
      // there.
      return stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    case D3DTSS_ALPHAOP:
      return stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    case D3DTSS_COLORARG1:
    case D3DTSS_ALPHAARG1:
      return D3DTA_TEXTURE;
    case D3DTSS_COLORARG2:
    case D3DTSS_ALPHAARG2:
    case D3DTSS_COLORARG0:
    case D3DTSS_ALPHAARG0:
    case D3DTSS_RESULTARG:
      // In stage 0 there is no earlier result, and D3DTA_CURRENT stands for the diffuse colour
      // there.
      return D3DTA_CURRENT;
    case D3DTSS_TEXCOORDINDEX:
      // Each stage starts with the coordinate set of its own number, so stage 3 reads set 3.
      return stage;
    case D3DTSS_BUMPENVMAT00:
    case D3DTSS_BUMPENVMAT01:
    case D3DTSS_BUMPENVMAT10:
    case D3DTSS_BUMPENVMAT11:
    case D3DTSS_BUMPENVLSCALE:
    case D3DTSS_BUMPENVLOFFSET:
    case D3DTSS_TEXTURETRANSFORMFLAGS:
    case D3DTSS_CONSTANT:
      return 0;
    default:
      // Overwrites the true reported on entry for a valid stage.
      Report(defined, false);
      return 0;
  }
}

DWORD XxxD3DDefaultSamplerState(DWORD sampler, DWORD type, bool* defined) {
  // Same two steps as for the stages: the sampler number first, then the type in the default case.
  Report(defined, sampler < XXX_D3D_SAMPLERS);
  if (sampler >= XXX_D3D_SAMPLERS) return 0;
  switch (type) {
    case D3DSAMP_ADDRESSU:
    case D3DSAMP_ADDRESSV:
    case D3DSAMP_ADDRESSW:
      return D3DTADDRESS_WRAP;
    case D3DSAMP_MAGFILTER:
    case D3DSAMP_MINFILTER:
      return D3DTEXF_POINT;
    case D3DSAMP_MAXANISOTROPY:
      return 1;
    case D3DSAMP_BORDERCOLOR:
    case D3DSAMP_MIPFILTER:
    case D3DSAMP_MIPMAPLODBIAS:
    case D3DSAMP_MAXMIPLEVEL:
    case D3DSAMP_SRGBTEXTURE:
    case D3DSAMP_ELEMENTINDEX:
    case D3DSAMP_DMAPOFFSET:
      // For D3DSAMP_MIPFILTER 0 is D3DTEXF_NONE, so a fresh sampler does not use the smaller
      // levels.
      return 0;
    default:
      Report(defined, false);
      return 0;
  }
}

// Ten triangles read 30 vertices as a list but 12 as a strip or fan, where each one after the
// first adds a single vertex. With a count of 0 the strips and fans still give 1 or 2.
UINT XxxD3DVertexCount(D3DPRIMITIVETYPE type, UINT primitiveCount) {
  switch (type) {
    case D3DPT_POINTLIST:
      return primitiveCount;
    case D3DPT_LINELIST:
      return primitiveCount * 2;
    case D3DPT_LINESTRIP:
      return primitiveCount + 1;
    case D3DPT_TRIANGLELIST:
      return primitiveCount * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN:
      return primitiveCount + 2;
    default:
      return 0;
  }
}

// Writes colour into one pixel of a render-target format.
void XxxD3DWritePixel(BYTE* pixel, D3DFORMAT format, D3DCOLOR colour) {
  // A D3DCOLOR is 0xAARRGGBB; each channel is taken out as 0 to 255.
  const DWORD a = colour >> 24, r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
  WORD value16 = 0;
  switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
      // The colour already has the layout of these formats, so it is copied whole; in X8R8G8B8 the
      // unused byte receives the alpha.
      std::memcpy(pixel, &colour, 4);
      return;
    case D3DFMT_R8G8B8:
      // Blue has the lowest address, the same byte order as in the 32-bit formats on a
      // little-endian machine.
      pixel[0] = static_cast<BYTE>(b);
      pixel[1] = static_cast<BYTE>(g);
      pixel[2] = static_cast<BYTE>(r);
      return;
    case D3DFMT_R5G6B5:
      // Low bits are cut off, not rounded: red 0xFF, green 0x80 and blue 0x40 give 31, 32 and 8,
      // packed as 0xFC08.
      value16 = static_cast<WORD>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
      break;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
      // One bit is left for alpha: 0x80 and above set it, 0x7F and below clear it.
      value16 = static_cast<WORD>(((a >> 7) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
      break;
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
      // Keeps the upper four bits of each channel: 0x80FF4010 becomes 0x8F41.
      value16 = static_cast<WORD>(((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4));
      break;
    default:
      // Must return, not break: the copy below would write a 0 over the first two bytes of the
      // pixel.
      return;
  }
  // Writes exactly two bytes, and as a copy it asks no alignment of the pixel pointer.
  std::memcpy(pixel, &value16, 2);
}
