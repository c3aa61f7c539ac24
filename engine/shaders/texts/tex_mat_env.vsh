; tex_mat_env: environment mapping: the view-space normal r11 (tex_vnormal)
; as (x / 2 + 1/2, 1/2 - y / 2, 1) through the three rows of the stage's
; texture matrix (_cTexMatrix) into the stage's output (_OutTex).
add r10.w, cConsts.y, cConsts.y
rcp r10.w, r10.w
mad r10.x, r11.x, r10.w, r10.w
mad r10.y, -r11.y, r10.w, r10.w
mov r10.z, cConsts.y
m3x3 _OutTex.xyz, r10, c[_cTexMatrix]
