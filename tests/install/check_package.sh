#!/usr/bin/env bash
# Makes the Debian package with CPack into a temporary folder, checks its dependencies, unpacks
# it into a temporary root (nothing is installed on the machine) and reduces a shipped sample
# with the unpacked quillmarsh-reduce and the real office.
# Usage: check_package.sh CPACK BUILD_DIR
set -euo pipefail
cpack_command=$1 build=$2

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

(cd "$build" && "$cpack_command" -G DEB -B "$scratch/package" >"$scratch/cpack.log" 2>&1) ||
    { cat "$scratch/cpack.log" >&2; fail "cpack"; }
debs=("$scratch"/package/quillmarsh_*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "cpack made no single .deb"
deb=${debs[0]}

depends=$(dpkg-deb -f "$deb" Depends)
for needed in "libreoffice-calc-nogui | libreoffice-calc" libqt6widgets6 libqt6core6 libuno-sal3 \
    libuno-cppu3; do
    [[ ", $depends," == *", $needed"[\ ,]* ]] || fail "Depends lacks $needed: $depends"
done
[[ $(dpkg-deb -f "$deb" Package) == quillmarsh ]] || fail "package name"

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
sample="$root/usr/share/quillmarsh/Samples/Budget.ods"
[[ -f $sample ]] || fail "the package lacks $sample"
[[ -x $root/usr/bin/quillmarsh && -f $root/usr/share/applications/com.tallowick.quillmarsh.desktop ]] ||
    fail "the package lacks the program or its desktop entry"
before=$(md5sum <"$sample")

mkdir -p "$scratch/out" "$scratch/temp"
status=0
output=$(cd "$scratch" && TEMP="$scratch/temp" "$root/usr/bin/quillmarsh-reduce" \
    --output-folder "$scratch/out" "$sample") || status=$?
echo "$output"
[[ $status -eq 0 ]] || fail "quillmarsh-reduce ended with $status"
saved="$scratch/out/Budget-reduced.ods"
[[ -f $saved ]] || fail "no $saved"
(($(stat -c %s "$saved") < $(stat -c %s "$sample"))) || fail "the reduced copy is not smaller"
[[ $(head -n1 <<<"$output" | cut -f4) == "$saved" ]] || fail "first line does not name $saved"
[[ $(md5sum <"$sample") == "$before" ]] || fail "the sample was written"
[[ -z $(ls -A "$scratch/temp") ]] || fail "left in the temporary folder: $(ls -A "$scratch/temp")"
echo "package: all checks passed"
