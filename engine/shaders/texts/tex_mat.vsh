; tex_mat: texture coordinate 0 as (u, v, 1) through the three rows of the
; stage's texture matrix (_cTexMatrix) into the stage's output (_OutTex).
mov r10.xy, v2
mov r10.z, cConsts.y
m3x3 _OutTex.xyz, r10, c[_cTexMatrix]
