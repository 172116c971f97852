# Sourced by the build scripts: compile through ccache when it is installed. It is only a cache: a miss
# compiles as usual. The cache folder is fixed here, before the test session swaps HOME for a scratch one.
# Paths under the checkout are hashed relative to it, so another clone of the tree hits the same cache;
# the build folder itself is left out of the hash too, which ccache otherwise adds for builds with -g.
if command -v ccache >/dev/null; then
  export CCACHE_DIR=${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/ccache}
  export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
  export CMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER:-ccache}
  export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}
fi
