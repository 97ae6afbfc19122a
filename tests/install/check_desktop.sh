#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR and asks xdg-mime and GLib's gio, with a desktop
# database of temporary folders only, what opens each workbook type: installed beside a
# spreadsheet application (a stand-in entry written here), Quillmarsh is offered in "Open With"
# but the spreadsheet application stays the default, whatever its entry is named; with no
# spreadsheet application, Quillmarsh is offered.
# Usage: check_desktop.sh CMAKE BUILD_DIR
set -euo pipefail
cmake_command=$1 build=$2

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

dest="$scratch/dest"
DESTDIR="$dest" "$cmake_command" --install "$build" --prefix /usr >/dev/null
apps="$dest/usr/share/applications"
open_with=zz-quillmarsh-open-with.desktop

types=(application/vnd.ms-excel
    application/vnd.openxmlformats-officedocument.spreadsheetml.sheet
    application/vnd.ms-excel.sheet.macroEnabled.12
    application/vnd.openxmlformats-officedocument.spreadsheetml.template
    application/vnd.ms-excel.template.macroEnabled.12
    application/vnd.oasis.opendocument.spreadsheet
    application/vnd.oasis.opendocument.spreadsheet-template)

# Exactly these types, in the entry that offers the program, and none in the menu entry.
[[ $(grep '^MimeType=' "$apps/$open_with") == "MimeType=$(printf '%s;' "${types[@]}")" ]] ||
    fail "$open_with: $(grep '^MimeType=' "$apps/$open_with")"
! grep -q '^MimeType=' "$apps/com.tallowick.quillmarsh.desktop" ||
    fail "the menu entry declares types: it could become their default"

# Nothing of the user's or the machine's own configuration takes part.
export HOME="$scratch/home" XDG_DATA_HOME="$scratch/home/.local/share"
export XDG_CONFIG_HOME="$scratch/home/.config" XDG_CONFIG_DIRS="$scratch/etc-xdg"
export XDG_DATA_DIRS="$dest/usr/share" PATH="$dest/usr/bin:$PATH"
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID XDG_MENU_PREFIX
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CONFIG_DIRS"

gio_default() {
    LC_ALL=C.UTF-8 gio mime "$1" | sed -n 's/^Default application for .*: //p'
}
gio_registered() {
    LC_ALL=C.UTF-8 gio mime "$1" |
        awk '/^Registered applications:/ { on = 1; next } /^[^\t]/ { on = 0 } on { print $1 }'
}

# Alone, the program is offered for every type.
update-desktop-database "$apps"
for type in "${types[@]}"; do
    gio_registered "$type" | grep -qx "$open_with" || fail "gio does not offer Quillmarsh for $type"
done

# Beside a spreadsheet application, under the desktop ids such applications have.
for standin in libreoffice-calc org.gnome.Gnumeric org.kde.calligrasheets onlyoffice-desktopeditors \
    wps-office-et; do
    cat >"$apps/$standin.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=Stand-in spreadsheet
Exec=true %U
MimeType=$(printf '%s;' "${types[@]}")
ENTRY
    update-desktop-database "$apps"
    for type in "${types[@]}"; do
        [[ $(xdg-mime query default "$type") == "$standin.desktop" ]] ||
            fail "beside $standin, xdg-mime opens $type with $(xdg-mime query default "$type")"
        [[ $(gio_default "$type") == "$standin.desktop" ]] ||
            fail "beside $standin, gio opens $type with $(gio_default "$type")"
        gio_registered "$type" | grep -qx "$open_with" ||
            fail "beside $standin, gio does not offer Quillmarsh for $type"
    done
    rm "$apps/$standin.desktop"
done
echo "desktop: all checks passed"
