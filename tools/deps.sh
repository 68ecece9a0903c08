#!/usr/bin/env bash
# Installs the Debian packages a step needs when they are missing.
#   source tools/deps.sh; kr_need_packages pkg...
# As root it runs apt-get; otherwise it prints the apt-get line and stops.

KR_BUILD_PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools qt6-svg-dev
  libqt6sql6-psql libpq-dev libqt6sql6-mysql libmariadb-dev libqt6sql6-odbc unixodbc-dev libqscintilla2-qt6-dev
  libquazip1-qt6-dev libicu-dev libgl-dev fonts-noto-cjk qt6-translations-l10n ccache lld)
KR_TEST_PACKAGES=(googletest libgtest-dev libgmock-dev libbenchmark-dev postgresql mariadb-server
  mariadb-client python3 python3-openpyxl xvfb xauth xdotool x11-apps libreoffice-calc-nogui poppler-utils)

kr_need_packages() {
  local missing=() p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" = 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  else
    echo "Missing packages. Install them with:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
}
