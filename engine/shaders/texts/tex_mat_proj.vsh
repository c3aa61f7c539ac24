; tex_mat_proj: projected texture: the object-space position r0 through the
; three rows of four of the stage's texture matrix (_cTexMatrix) gives
; (s, t, q) in the stage's output (_OutTex).
m4x3 _OutTex.xyz, r0, c[_cTexMatrix]
