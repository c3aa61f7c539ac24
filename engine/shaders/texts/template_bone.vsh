; template_bone: a skinned vertex into object space: the sum over
; VS_NUMOFBONES influences of the blend weight times the vertex through the
; palette entry that the blend index names (three registers an entry, the
; palette following every other constant of the variant): r0 = position
; (w = 1), r1 = unit normal. r2 = the clip-space position, also written to
; oPos. r3 holds the entries' register offsets, r4 and r5 the first
; influence.
#ifdef _cDistanceFog
#define VS_PAL_FOG 1
#else
#define VS_PAL_FOG 0
#endif
#ifdef _cShadowDir
#define VS_PAL_SHADOW 1
#else
#define VS_PAL_SHADOW 0
#endif
#ifdef _cCameraDir
#define VS_PAL_CAMERA 1
#else
#define VS_PAL_CAMERA 0
#endif
#ifdef _cViewMatrix
#define VS_PAL_VIEW 3
#else
#define VS_PAL_VIEW 0
#endif
#ifdef _cTexMatrix0
#define VS_PAL_T0 3
#else
#define VS_PAL_T0 0
#endif
#ifdef _cTexMatrix1
#define VS_PAL_T1 3
#else
#define VS_PAL_T1 0
#endif
#ifdef _cTexMatrix2
#define VS_PAL_T2 3
#else
#define VS_PAL_T2 0
#endif
#ifdef _cTexMatrix3
#define VS_PAL_T3 3
#else
#define VS_PAL_T3 0
#endif
#ifdef _cTexMatrix4
#define VS_PAL_T4 3
#else
#define VS_PAL_T4 0
#endif
#ifdef _cTexMatrix5
#define VS_PAL_T5 3
#else
#define VS_PAL_T5 0
#endif
#ifdef _cTexMatrix6
#define VS_PAL_T6 3
#else
#define VS_PAL_T6 0
#endif
#ifdef _cTexMatrix7
#define VS_PAL_T7 3
#else
#define VS_PAL_T7 0
#endif
#define VS_PAL_STAGES (VS_PAL_T0 + VS_PAL_T1 + VS_PAL_T2 + VS_PAL_T3 + VS_PAL_T4 + VS_PAL_T5 + VS_PAL_T6 + VS_PAL_T7)
#define cBonePalette (9 + VS_PAL_FOG + VS_PAL_SHADOW + VS_PAL_CAMERA + VS_PAL_VIEW + VS_PAL_STAGES)
add r3.xy, v3.xy, v3.xy
add r3.xy, r3.xy, v3.xy
SetAddress a0.x, r3.x
m4x3 r0.xyz, v0, c[a0.x + cBonePalette]
m3x3 r1.xyz, v1, c[a0.x + cBonePalette]
#if VS_NUMOFBONES > 1
mul r4.xyz, r0, v4.x
mul r5.xyz, r1, v4.x
SetAddress a0.x, r3.y
m4x3 r0.xyz, v0, c[a0.x + cBonePalette]
m3x3 r1.xyz, v1, c[a0.x + cBonePalette]
mad r0.xyz, r0, v4.y, r4
mad r1.xyz, r1, v4.y, r5
#endif
mov r0.w, cConsts.y
m4x4 r2, r0, cWorldViewProj
mov oPos, r2
dp3 r1.w, r1, r1
rsq r1.w, r1.w
mul r1.xyz, r1, r1.w
