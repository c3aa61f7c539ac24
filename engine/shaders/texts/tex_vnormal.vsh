; tex_vnormal: the view-space normal for environment mapping: the unit
; normal r1 through the three rows of the transposed view matrix
; (_cViewMatrix) into r11, once for every stage that maps it.
m3x3 r11.xyz, r1, c[_cViewMatrix]
