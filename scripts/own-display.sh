# Sourced by the test scripts: with_own_display runs a command on an Xvfb
# display of its own when VORNA_OWN_DISPLAYS is 1 (set by scripts/test.sh
# when it starts Xvfb itself), else on $DISPLAY as it is. Test programs that
# run at once then never meet on one display: one program's clipboard
# answering another's request for a window that has gone ends the answering
# program with an X error. The screens are 1280 x 1024, the size the
# program's window tests probe the menu at.
with_own_display() {
  if [ "${VORNA_OWN_DISPLAYS:-0}" != 1 ] || ! command -v Xvfb >/dev/null; then
    "$@"
    return
  fi
  local fdfile xvfb number status=0
  fdfile=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fdfile" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do
    if [ -s "$fdfile" ]; then break; fi
    sleep 0.05
  done
  number=$(head -n 1 "$fdfile")
  rm -f "$fdfile"
  if [ -n "$number" ]; then
    DISPLAY=":$number" "$@" || status=$?
  else
    "$@" || status=$?
  fi
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  return $status
}
