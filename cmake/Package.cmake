# A Debian package of the installed tree: `cpack -G DEB` from the build folder. The programs'
# library dependencies come from dpkg-shlibdeps (the UNO libraries resolve to Debian's libuno-*
# packages); the office they start is a dependency of its own, the headless Calc or the
# desktop one, whichever the machine has.

set(CPACK_PACKAGE_NAME quillmarsh)
set(CPACK_PACKAGE_VENDOR Tallowick)
# The maintainer field: a packager sets the address with -DQUILLMARSH_SUPPORT_ADDRESS=...
set(CPACK_PACKAGE_CONTACT "Quillmarsh support <${QUILLMARSH_SUPPORT_ADDRESS}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "make bloated spreadsheet workbooks smaller")
set(CPACK_PACKAGE_DESCRIPTION
    "Quillmarsh cuts every sheet of a spreadsheet workbook down to the block of
cells that hold a value or a formula and saves the result as a reduced copy;
the original is never written. Office Open XML workbooks (xlsx, xlsm, xltx,
xltm) and OpenDocument spreadsheets (ods, ots) are cut in-process by its own
engines, which rewrite only the rows and cells that go and copy every other
part of the file unchanged. Other formats (xls, xlt), and workbooks those
engines decline, are opened
in a private, invisible LibreOffice Calc that runs none of their macros. It
comes as a desktop program and as the command-line tool quillmarsh-reduce
for scripts and servers.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${QM_DEBIAN_RELEASE})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Liberation Sans stands in for the windows' Arial; xdg-open opens the user guide and folders.
# The UNO bootstrap loads uno-libs-private's libraries from the office's folder; the UNO
# headers were made from the office this build found, so the package asks for at least that
# version (those libraries carry no version information dpkg-shlibdeps could use).
execute_process(COMMAND dpkg-query -W "-f=\${Version}" uno-libs-private
                OUTPUT_VARIABLE QM_UNO_PRIVATE_VERSION ERROR_QUIET
                OUTPUT_STRIP_TRAILING_WHITESPACE)
# The program's own engines read every everyday format; LibreOffice Calc is only recommended,
# for the rest (a workbook that needs it without it says so).
if(QM_UNO_PRIVATE_VERSION)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "uno-libs-private (>= ${QM_UNO_PRIVATE_VERSION})")
endif()
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "libreoffice-calc-nogui | libreoffice-calc, fonts-liberation, xdg-utils")

include(CPack)
