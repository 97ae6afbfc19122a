# What a distributor may want to set about the product, in one place. The programs read these
# through the generated header shell/ProductSettings.h; the desktop files, the user guide and the
# package take them from here too.

set(QUILLMARSH_SUPPORT_ADDRESS "support@quillmarsh.example" CACHE STRING
    "E-mail address the error report asks users to write to")
set(QUILLMARSH_HOME_PAGE "" CACHE STRING
    "Web address the program opens as its home page; empty for the user guide installed with it")

# Names that files are installed under; not settings, since the desktop relies on them.
set(QUILLMARSH_APP_ID com.tallowick.quillmarsh)
set(QUILLMARSH_OPEN_WITH_ID zz-quillmarsh-open-with)
set(QUILLMARSH_ICON_NAME quillmarsh)
set(QUILLMARSH_DATA_FOLDER quillmarsh)
set(QUILLMARSH_GUIDE_FILE guide.html)

foreach(setting QUILLMARSH_SUPPORT_ADDRESS QUILLMARSH_HOME_PAGE)
    if("${${setting}}" MATCHES "[\"\\\\<>&\n]")
        message(FATAL_ERROR "${setting} may not hold quotes, backslashes, <, > or &.")
    endif()
endforeach()
if(NOT QUILLMARSH_SUPPORT_ADDRESS MATCHES "^[^@ ]+@[^@ ]+$")
    message(FATAL_ERROR "QUILLMARSH_SUPPORT_ADDRESS is not an e-mail address.")
endif()

# The installed programs find their data folder relative to themselves, so an installed tree
# still works when moved or unpacked elsewhere (a .deb extracted into a scratch folder).
include(GNUInstallDirs)
set(QUILLMARSH_INSTALL_DATADIR "${CMAKE_INSTALL_DATADIR}/${QUILLMARSH_DATA_FOLDER}")
file(RELATIVE_PATH QUILLMARSH_DATA_FROM_PROGRAM "${CMAKE_INSTALL_FULL_BINDIR}"
     "${CMAKE_INSTALL_FULL_DATADIR}/${QUILLMARSH_DATA_FOLDER}")

set(QUILLMARSH_GENERATED_INCLUDE "${CMAKE_BINARY_DIR}/generated")
configure_file("${PROJECT_SOURCE_DIR}/src/shell/ProductSettings.h.in"
               "${QUILLMARSH_GENERATED_INCLUDE}/shell/ProductSettings.h" @ONLY)
