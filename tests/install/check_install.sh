#!/usr/bin/env bash
# Installs the build into temporary DESTDIRs under two prefixes and checks what lands there:
# the file list, the validators of the desktop entry and the metainfo, the manual pages, the
# product settings in every file that carries them, and that the installed programs run.
# Usage: check_install.sh CMAKE BUILD_DIR SUPPORT_ADDRESS VERSION
set -euo pipefail
cmake_command=$1 build=$2 support=$3 version=$4

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

expected_files() {  # prefix, without the leading slash
    local p=$1
    cat <<LIST | sort
$p/bin/quillmarsh
$p/bin/quillmarsh-reduce
$p/share/applications/com.tallowick.quillmarsh.desktop
$p/share/applications/zz-quillmarsh-open-with.desktop
$p/share/doc/quillmarsh/changelog.Debian.gz
$p/share/doc/quillmarsh/copyright
$p/share/icons/hicolor/16x16/apps/quillmarsh.png
$p/share/icons/hicolor/24x24/apps/quillmarsh.png
$p/share/icons/hicolor/32x32/apps/quillmarsh.png
$p/share/icons/hicolor/48x48/apps/quillmarsh.png
$p/share/icons/hicolor/64x64/apps/quillmarsh.png
$p/share/icons/hicolor/128x128/apps/quillmarsh.png
$p/share/icons/hicolor/256x256/apps/quillmarsh.png
$p/share/lintian/overrides/quillmarsh
$p/share/man/man1/quillmarsh.1.gz
$p/share/man/man1/quillmarsh-reduce.1.gz
$p/share/metainfo/com.tallowick.quillmarsh.metainfo.xml
$p/share/quillmarsh/HAND-M.CUR
$p/share/quillmarsh/Samples/Budget.ods
$p/share/quillmarsh/Samples/Inventory.xls
$p/share/quillmarsh/Samples/Quarterly Sales.xlsx
$p/share/quillmarsh/Samples/Staff Hours.xlsx
$p/share/quillmarsh/drag.ico
$p/share/quillmarsh/guide.html
$p/share/quillmarsh/x/o.cjs
LIST
}

for prefix in /usr /opt/quillmarsh; do
    dest="$scratch/dest${prefix//\//_}"
    DESTDIR="$dest" "$cmake_command" --install "$build" --prefix "$prefix" >/dev/null
    root="$dest$prefix"

    # Exactly the expected files, nothing outside the prefix.
    diff <(expected_files "${prefix#/}") <(cd "$dest" && find . -type f -printf '%P\n' | sort) ||
        fail "installed files under $prefix differ from the expected list (- expected, + found)"

    # Each icon is a PNG of the size its folder names.
    for size in 16 24 32 48 64 128 256; do
        icon="$root/share/icons/hicolor/${size}x${size}/apps/quillmarsh.png"
        [[ $(file -b "$icon") == "PNG image data, $size x $size,"* ]] ||
            fail "icon $icon: $(file -b "$icon")"
    done

    for entry in com.tallowick.quillmarsh zz-quillmarsh-open-with; do
        desktop-file-validate "$root/share/applications/$entry.desktop" ||
            fail "desktop-file-validate $entry"
    done
    # Docks match the running windows (class "quillmarsh", set by the program) to the entry.
    grep -qx 'StartupWMClass=quillmarsh' "$root/share/applications/com.tallowick.quillmarsh.desktop" ||
        fail "the desktop entry does not name the windows' class"
    appstreamcli validate --no-net --pedantic \
        "$root/share/metainfo/com.tallowick.quillmarsh.metainfo.xml" ||
        fail "appstreamcli validate"
    grep -q '^MimeType=.*application/vnd.ms-excel;' \
        "$root/share/applications/zz-quillmarsh-open-with.desktop" ||
        fail "the desktop entry does not declare the workbook types"

    # The manual pages render without a single warning.
    for page in quillmarsh quillmarsh-reduce; do
        rendered="$scratch/$page.txt"
        LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=w -l "$root/share/man/man1/$page.1.gz" \
            >"$rendered" 2>"$scratch/$page.err" || fail "man $page"
        [[ ! -s "$scratch/$page.err" ]] || fail "man $page warns: $(cat "$scratch/$page.err")"
        grep -q "^NAME" "$rendered" || fail "man $page has no NAME section"
    done

    # Debian's policy: a machine-readable copyright file, a changelog of this version.
    head -n1 "$root/share/doc/quillmarsh/copyright" |
        grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
        fail "the copyright file is not machine-readable"
    [[ $(zcat "$root/share/doc/quillmarsh/changelog.Debian.gz" | head -n1) == \
        "quillmarsh ($version-1) unstable; urgency=medium" ]] || fail "changelog.Debian.gz"

    # The support address and the version come from the build settings, everywhere.
    grep -q "mailto:$support" "$root/share/quillmarsh/guide.html" ||
        fail "the guide does not name $support"
    grep -q "$support" "$scratch/quillmarsh.txt" || fail "quillmarsh(1) does not name $support"
    grep -q "<$support>" "$root/share/doc/quillmarsh/copyright" ||
        fail "the copyright file does not name $support"
    grep -aq "$support" "$root/bin/quillmarsh" || fail "quillmarsh does not carry $support"

    # The installed programs run from there (their libraries are found without the build).
    [[ $("$root/bin/quillmarsh" --version) == "quillmarsh $version" ]] ||
        fail "quillmarsh --version"
    "$root/bin/quillmarsh-reduce" --help >/dev/null || fail "quillmarsh-reduce --help"
done
echo "install: all checks passed"
