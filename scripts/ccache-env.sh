# Sourced by the build scripts: compilations are cached by paths relative to
# the checkout, so a fresh clone on the same machine reuses them.
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1
# The test programs' precompiled gtest header: cacheable with these.
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
