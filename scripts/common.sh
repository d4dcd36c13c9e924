# Shared by scripts/run and scripts/test: the Debian packages Quillo needs,
# installed only when missing, and the build.

QUILLO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Build tools and libraries, then the real peers the tests talk to.
QUILLO_PACKAGES=(
  g++ clang libclang-rt-14-dev make cmake pkg-config
  libsqlite3-dev libssl-dev openssl libasound2-dev
  libsdl2-dev libfreetype-dev libfontconfig-dev libpng-dev fonts-dejavu-core fonts-wqy-microhei
  libgtest-dev libgmock-dev libbenchmark-dev
  tzdata python3 python3-aiosmtpd python3-numpy
  sox libsox-fmt-all ffmpeg libgsm-tools espeak-ng
  libmp3lame-dev libopusenc-dev libopus-dev libogg-dev lame opus-tools
  xvfb xauth xdotool desktop-file-utils xclip
)

quillo_missing_packages() {
  local missing=() package
  for package in "${QUILLO_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$package")
    fi
  done
  echo "${missing[@]}"
}

quillo_install_packages() {
  local missing
  missing="$(quillo_missing_packages)"
  [ -z "$missing" ] && return 0
  echo "Installing missing packages: $missing"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
      sudo="sudo"
    else
      echo "These packages are missing and installing them needs root: $missing" >&2
      return 1
    fi
  fi
  # shellcheck disable=SC2086
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q &&
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
}

# quillo_build DIR [cmake options...]: configures (once) and builds into DIR.
# Warnings are errors here; a developer machine with ccache reuses objects
# across build folders and work trees.
quillo_build() {
  local dir="$1"
  shift
  local launcher=()
  if command -v ccache >/dev/null 2>&1; then
    export CCACHE_BASEDIR="$QUILLO_ROOT" CCACHE_NOHASHDIR=1
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S "$QUILLO_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLO_WERROR=ON "${launcher[@]}" "$@" >/dev/null &&
    cmake --build "$dir" -j "$(nproc)"
}
