; template_HeightAlpha: alpha from height, with _cHeightAlpha =
; (upper k, k, 1, 1) and k = 1 / (upper - lower): the alpha of r6 times
; (upper - height) k clamped to 0..1: whole at the lower height, gone at the
; upper; the height is the object-space r0.y.
mad r10.x, -r0.y, c[_cHeightAlpha].y, c[_cHeightAlpha].x
max r10.x, r10.x, cConsts.x
min r10.x, r10.x, cConsts.y
mul r6.w, r6.w, r10.x
