# Shared by the scripts: installs missing Debian packages and configures builds.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="${JOBS:-$(nproc)}"

# Everything the project builds with, from Debian's packages.
PILO_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libtbb-dev libopenimageio-dev openimageio-tools fonts-dejavu-core libcairo2-dev libcli11-dev nlohmann-json3-dev
  clang libclang-rt-14-dev
  ffmpeg melt frei0r-plugins-dev libxml2-utils libmlt-dev libmlt++-dev
  python3 qtdeclarative5-dev-tools
  frei0r-plugins linux-perf valgrind xz-utils
  dpkg-dev file lintian
)

# Installs only what is missing; safe to run again.
ensure_packages() {
  local missing=()
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  if ((${#missing[@]})); then
    echo "Installing missing packages: ${missing[*]}"
    local sudo=""
    [[ $(id -u) -ne 0 ]] && sudo="sudo"
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq </dev/null
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
  fi
}

# configure_build DIR [cmake args...]
configure_build() {
  local dir="$1"
  shift
  cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >/dev/null
}
