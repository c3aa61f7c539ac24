; template_distancefog: linear fog, with _cDistanceFog = (first, second):
; r9.x = first - depth times second, the depth being the clip-space z (r2),
; or with DHeightFogSwitch the object-space height (r0.y). It goes to oFog;
; with DDistanceFogInAlpha it also scales the alpha of r6, clamped to 0..1.
#ifdef DHeightFogSwitch
mad r9.x, -r0.y, c[_cDistanceFog].y, c[_cDistanceFog].x
#else
mad r9.x, -r2.z, c[_cDistanceFog].y, c[_cDistanceFog].x
#endif
mov oFog, r9.x
#ifdef DDistanceFogInAlpha
max r10.x, r9.x, cConsts.x
min r10.x, r10.x, cConsts.y
mul r6.w, r6.w, r10.x
#endif
