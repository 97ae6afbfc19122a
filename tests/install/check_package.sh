#!/usr/bin/env bash
# Makes the Debian package with CPack into a temporary folder, checks its dependencies, runs
# lintian --pedantic on it (every tag it reports fails the test; what is meant so is overridden in
# the package, each override with its reason), unpacks it into a temporary root (nothing is
# installed on the machine) and reduces a shipped sample with the unpacked quillmarsh-reduce and
# the real office.
# Usage: check_package.sh CPACK BUILD_DIR BUILD_TYPE
set -euo pipefail
cpack_command=$1 build=$2 build_type=${3:-}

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
uno_private=$(dpkg-query -W -f='${Version}' uno-libs-private)
for needed in libqt6widgets6 libqt6core6 libuno-sal3 libuno-cppu3 libgsf-1-114 \
    "uno-libs-private (>= $uno_private)"; do
    [[ ", $depends," == *", $needed"[\ ,]* ]] || fail "Depends lacks $needed: $depends"
done
# The office reads only what the program's own engines do not: recommended, not required.
[[ $depends != *libreoffice-calc* ]] || fail "Depends asks for LibreOffice Calc: $depends"
recommends=$(dpkg-deb -f "$deb" Recommends)
[[ ", $recommends," == *", libreoffice-calc-nogui | libreoffice-calc,"* ]] ||
    fail "Recommends lacks LibreOffice Calc: $recommends"
[[ $(dpkg-deb -f "$deb" Package) == quillmarsh ]] || fail "package name"

# Every override says why, in a comment right above it.
overrides=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/lintian/overrides/quillmarsh) ||
    fail "the package has no lintian overrides file"
awk '/^#/ { reason = 1; next } /^[[:space:]]*$/ { reason = 0; next }
     !reason { print "override without a reason: " $0; bad = 1 } END { exit bad }' \
    <<<"$overrides" || fail "lintian overrides need a reason"

# Only an optimised build can be fortified: a Debug build's package is checked for the rest.
suppress=()
if [[ $build_type == Debug ]]; then
    echo "note: a Debug build is not fortified; hardening-no-fortify-functions and unused overrides not checked"
    suppress=(--suppress-tags hardening-no-fortify-functions,unused-override)
fi
lintian --pedantic --display-info --tag-display-limit 0 "${suppress[@]}" "$deb" \
    >"$scratch/lintian.log" 2>"$scratch/lintian.err" || true
# Any line is a tag (E, W, I, P, X) or a sign that lintian could not check.
if [[ -s $scratch/lintian.log ]] || grep -v 'running with root privileges' "$scratch/lintian.err" |
    grep -q .; then
    cat "$scratch/lintian.log" "$scratch/lintian.err" >&2
    fail "lintian reports the tags above"
fi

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
