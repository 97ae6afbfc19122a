# A Debian package of the installed tree: `cpack -G DEB` from the build folder. The programs'
# library dependencies come from dpkg-shlibdeps (the UNO libraries resolve to Debian's libuno-*
# packages); the office they start is a dependency of its own, the headless Calc or the
# desktop one, whichever the machine has.

set(CPACK_PACKAGE_NAME quillmarsh)
set(CPACK_PACKAGE_VENDOR Tallowick)
set(CPACK_PACKAGE_CONTACT "Quillmarsh support <${QUILLMARSH_SUPPORT_ADDRESS}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "make bloated spreadsheet workbooks smaller")
set(CPACK_PACKAGE_DESCRIPTION
    "Quillmarsh cuts every sheet of a workbook (xls, xlsx, xlsm, xltx, xlt, ods)
down to the block of cells that hold a value or a formula, through a private,
invisible LibreOffice Calc, and saves the result as a reduced copy; the
original is never written. It comes as a desktop program and as the
command-line tool quillmarsh-reduce for scripts and servers.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The office is started as a program, so no library scan finds it. Liberation Sans stands in
# for the windows' Arial; xdg-open opens the user guide and folders.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libreoffice-calc-nogui | libreoffice-calc")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation, xdg-utils")

include(CPack)
