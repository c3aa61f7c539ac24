# Sourced by the build scripts: compilations are cached by paths relative to
# the checkout, so a fresh clone on the same machine reuses them.
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1
