# LibreOffice's UNO C++ SDK: the type headers are generated from the office's own type
# libraries, so they always match the installed office and are never kept in the tree.
set(LO_PROGRAM_DIR /usr/lib/libreoffice/program CACHE PATH "LibreOffice program folder")
set(LO_SDK_DIR /usr/lib/libreoffice/sdk CACHE PATH "LibreOffice SDK folder")
set(UNO_GENERATED_INCLUDE ${CMAKE_BINARY_DIR}/uno-include)

set(_uno_stamp ${UNO_GENERATED_INCLUDE}/com/sun/star/uno/XInterface.hpp)
set(_uno_types ${LO_PROGRAM_DIR}/types.rdb ${LO_PROGRAM_DIR}/types/offapi.rdb)
if(NOT EXISTS ${_uno_stamp})
    message(STATUS "Generating UNO headers into ${UNO_GENERATED_INCLUDE}")
    execute_process(
        COMMAND ${LO_SDK_DIR}/bin/cppumaker -Gc -O${UNO_GENERATED_INCLUDE} ${_uno_types}
        RESULT_VARIABLE _uno_result)
    if(NOT _uno_result EQUAL 0 OR NOT EXISTS ${_uno_stamp})
        message(FATAL_ERROR "cppumaker failed (${_uno_result}); is libreoffice-dev installed?")
    endif()
endif()

add_library(uno_sdk INTERFACE)
target_include_directories(uno_sdk SYSTEM INTERFACE ${UNO_GENERATED_INCLUDE} /usr/include/libreoffice)
target_compile_definitions(uno_sdk INTERFACE LINUX UNX CPPU_ENV=gcc3)
target_link_directories(uno_sdk INTERFACE ${LO_SDK_DIR}/lib ${LO_PROGRAM_DIR})
target_link_libraries(uno_sdk INTERFACE uno_cppu uno_cppuhelpergcc3 uno_sal uno_salhelpergcc3)
# The programs need the office's folder as their library search path (the package carries a
# lintian override saying so): Debian links libuno_cppuhelpergcc3.so.3 into the multiarch folder
# too, but loaded from there its RUNPATH $ORIGIN points at that folder, and the libraries it needs
# from uno-libs-private (libreglo, libunoidllo, libxmlreaderlo) lie only in the office's folder.
target_link_options(uno_sdk INTERFACE "LINKER:-rpath,${LO_PROGRAM_DIR}")
