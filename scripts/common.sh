# Shared by run.sh and test.sh: the Debian packages Morvane needs, their installation and the
# build of the program folder.

MORVANE_PACKAGES=(
    build-essential cmake ninja-build pkg-config
    libavformat-dev libavcodec-dev libavutil-dev libswscale-dev ffmpeg
    qt6-base-dev libpugixml-dev libsqlite3-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    fonts-liberation nlohmann-json3-dev libcli11-dev
    gettext qt6-translations-l10n qt6-qpa-plugins
    desktop-file-utils appstream shared-mime-info man-db bsdextrautils
    dpkg-dev fakeroot file dbus strace
    # the tests build a decimal-comma locale from its definition with localedef
    locales
    # the sanitizer build and the fuzz targets (clang, its runtimes, llvm-symbolizer)
    clang libclang-rt-14-dev llvm
    # the batch page's GNU parallel command runs in the tests
    parallel
    # the README's pictures (scripts/desktop-screenshots.sh): a virtual display, a window
    # manager, a notification daemon, and the tools that drive and photograph them
    xvfb openbox dunst xdotool imagemagick x11-utils dbus-x11
)

# Installs the packages that are missing; as a normal user prints the command instead.
morvane_install_packages() {
    local missing=()
    local package
    # One query for all of them (a query each takes half a minute on a busy machine).
    local installed
    installed=" $(dpkg-query -W -f='${Package}:${Status}\n' "${MORVANE_PACKAGES[@]}" "$@" 2>/dev/null |
        sed -n 's/^\([^:]*\):install ok installed$/\1/p' | tr '\n' ' ')"
    for package in "${MORVANE_PACKAGES[@]}" "$@"; do
        case "$installed" in
            *" $package "*) ;;
            *) missing+=("$package") ;;
        esac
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

# The sanitizer build: everything built again with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer (every report fatal) and the coverage hooks of the fuzz targets, in
# build-asan/, and the whole suite run there. Child processes (convert, morvane-cli, the tests'
# re-runs) inherit the options below, so their reports count as well: each report aborts its
# process and lands in build-asan/sanitizer-reports, which must be empty afterwards. ffmpeg, Qt and
# the other system libraries are not instrumented; only their leaks are suppressed
# (scripts/sanitizers.supp).
morvane_sanitizer_suite() {
    local root build reports
    root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
    build="$root/build-asan"
    reports="$build/sanitizer-reports"
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DMORVANE_SANITIZE=ON -DMORVANE_FUZZ=ON -DMORVANE_BUILD_BENCH=OFF >/dev/null || return 1
    cmake --build "$build" -j "$(nproc)" || return 1
    rm -rf "$reports"
    mkdir -p "$reports"
    local status=0
    ASAN_OPTIONS="abort_on_error=1:halt_on_error=1:detect_leaks=1:log_path=$reports/asan" \
    LSAN_OPTIONS="suppressions=$root/scripts/sanitizers.supp:print_suppressions=0" \
    UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1:log_path=$reports/ubsan" \
        ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 900 || status=1
    if [ -n "$(ls -A "$reports")" ]; then
        echo "Sanitizer reports:" >&2
        cat "$reports"/* >&2
        status=1
    fi
    return $status
}
