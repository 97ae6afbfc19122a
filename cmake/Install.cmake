# `cmake --install` (GNUInstallDirs; honours CMAKE_INSTALL_PREFIX and DESTDIR): both programs,
# their resources in the data folder, where the installed programs look for them
# (shell/ResourceFolder.h), the application icon in the hicolor theme, the desktop entry, the
# AppStream metainfo and the manual pages.

install(TARGETS quillmarsh quillmarsh-reduce RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

foreach(file IN LISTS QM_RESOURCES_BESIDE_PROGRAM)
    get_filename_component(folder "${file}" DIRECTORY)
    install(FILES "${QUILLMARSH_RUNTIME_DIR}/${file}"
            DESTINATION "${QUILLMARSH_INSTALL_DATADIR}/${folder}")
endforeach()

foreach(size 16 24 32 48 64 128 256)
    install(FILES "${PROJECT_SOURCE_DIR}/resources/icons/quillmarsh-${size}.png"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps"
            RENAME "${QUILLMARSH_ICON_NAME}.png")
endforeach()

install(FILES "${QM_DESKTOP_OUT}/${QUILLMARSH_APP_ID}.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${QM_DESKTOP_OUT}/${QUILLMARSH_APP_ID}.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(FILES ${QM_MAN_PAGES} DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
