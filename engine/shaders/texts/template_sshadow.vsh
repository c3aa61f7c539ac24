; template_sshadow: the shadow-map pass: r6 = the flat colour c5 with how
; much the normal r1 faces the shadow light (_cShadowDir), no less than 0,
; in its alpha; r7 = 0.
mov r6, cAmbient
dp3 r10.x, r1, c[_cShadowDir]
max r6.w, r10.x, cConsts.x
mov r7, cConsts.x
