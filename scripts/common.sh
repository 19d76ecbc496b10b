# Shared by run.sh and test.sh: the Debian packages Morvane needs, their installation and the
# build of the program folder.

MORVANE_PACKAGES=(
    build-essential cmake ninja-build pkg-config
    libavformat-dev libavcodec-dev libavutil-dev ffmpeg
    qt6-base-dev libpugixml-dev libsqlite3-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    fonts-liberation nlohmann-json3-dev libcli11-dev
    gettext qt6-translations-l10n qt6-qpa-plugins
    desktop-file-utils appstream shared-mime-info man-db bsdextrautils
    dpkg-dev fakeroot file dbus
    # the tests build a decimal-comma locale from its definition with localedef
    locales
    # the batch page's GNU parallel command runs in the tests
    parallel
)

# Installs the packages that are missing; as a normal user prints the command instead.
morvane_install_packages() {
    local missing=()
    local package
    for package in "${MORVANE_PACKAGES[@]}" "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing Debian packages. Install them with:" >&2
        echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
        return 1
    fi
    echo "Installing: ${missing[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq || return 1
    apt-get install -y -qq --no-install-recommends "${missing[@]}" || return 1
}

# Configures and builds the program folder in build/ (configuring again is cheap, and picks up
# folders that joined the build since).
morvane_build() {
    local root
    root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
    cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || return 1
    cmake --build "$root/build" -j "$(nproc)" || return 1
}
