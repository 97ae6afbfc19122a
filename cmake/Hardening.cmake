# Debian's hardening flags (what `dpkg-buildflags` gives a package: -D_FORTIFY_SOURCE=2,
# -fstack-protector-strong, -z relro, -z now, PIE) for every build. The in-process engines read
# zip, XML and binary records from untrusted files in the program's own process; the package is
# made from whatever build `cpack` runs in, so these are not left to the packager.
# _FORTIFY_SOURCE works only with optimisation, so a Debug build goes without it.

include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
add_link_options(LINKER:-z,relro LINKER:-z,now)
