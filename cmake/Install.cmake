# `cmake --install` (GNUInstallDirs; honours CMAKE_INSTALL_PREFIX and DESTDIR): both programs,
# their resources in the data folder, where the installed programs look for them
# (shell/ResourceFolder.h), the application icon in the hicolor theme, the desktop entry, the
# AppStream metainfo, the manual pages, and the copyright file and changelog Debian's policy
# asks for in the documentation folder.

install(TARGETS quillmarsh quillmarsh-reduce RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (as `cpack` makes) also drops the compiler's .comment section, as Debian's
# own packaging does.
install(CODE "
if(CMAKE_INSTALL_DO_STRIP)
    foreach(program quillmarsh quillmarsh-reduce)
        execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\"
            COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
endif()")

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

foreach(entry IN LISTS QM_DESKTOP_ENTRIES)
    install(FILES "${QM_DESKTOP_OUT}/${entry}" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
endforeach()
install(FILES "${QM_DESKTOP_OUT}/${QUILLMARSH_APP_ID}.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(FILES ${QM_MAN_PAGES} DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")

# The copyright file in Debian's machine-readable format and the changelog, filled in with the
# product settings; the changelog compressed, as the policy asks.
set(QM_DOC_OUT "${CMAKE_BINARY_DIR}/doc")
# The package's revision: it is not a native Debian package, so its changelog is
# changelog.Debian.gz and its version upstream-revision.
set(QM_DEBIAN_RELEASE 1)
file(CONFIGURE OUTPUT "${QM_DOC_OUT}/copyright" @ONLY CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Quillmarsh
Upstream-Contact: Quillmarsh support <@QUILLMARSH_SUPPORT_ADDRESS@>

Files: *
Copyright: 2026 Tallowick
License: LicenseRef-proprietary
Comment:
 The programs, pointer pictures, icons, window skin, sample workbooks, user guide and manual
 pages are Tallowick's own work; the package holds nothing made by others.

License: LicenseRef-proprietary
 Copyright 2026 Tallowick. All rights reserved.
 .
 This program may be used and passed on only as the licence under which it was received
 allows. It comes without any warranty.
")
file(CONFIGURE OUTPUT "${QM_DOC_OUT}/changelog.Debian" @ONLY CONTENT
"quillmarsh (@PROJECT_VERSION@-@QM_DEBIAN_RELEASE@) unstable; urgency=medium

  * First release for Linux desktops.

 -- Quillmarsh support <@QUILLMARSH_SUPPORT_ADDRESS@>  Sun, 13 Dec 2026 12:00:00 +0000
")
add_custom_command(
    OUTPUT "${QM_DOC_OUT}/changelog.Debian.gz"
    COMMAND gzip -9nf -k "${QM_DOC_OUT}/changelog.Debian"
    DEPENDS "${QM_DOC_OUT}/changelog.Debian"
    VERBATIM)
add_custom_target(qm_package_docs ALL DEPENDS "${QM_DOC_OUT}/changelog.Debian.gz")
install(FILES "${QM_DOC_OUT}/copyright" "${QM_DOC_OUT}/changelog.Debian.gz"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/quillmarsh")

# What lintian would warn about that is meant so, each with the reason as the comment above it.
file(CONFIGURE OUTPUT "${QM_DOC_OUT}/lintian-overrides" @ONLY CONTENT
"# libuno_cppuhelpergcc3.so.3 needs libreglo, libunoidllo and libxmlreaderlo (uno-libs-private),
# which lie only in the office's folder; loaded through its link in the multiarch folder, its
# RUNPATH $ORIGIN does not reach them, so the programs load it from the office's folder.
quillmarsh: custom-library-search-path RUNPATH @LO_PROGRAM_DIR@ [usr/bin/quillmarsh*]
# Built with -D_FORTIFY_SOURCE=2 (cmake/Hardening.cmake), but none of this program's calls of the
# functions glibc can check has a buffer size the compiler knows, so no checked variant is used.
quillmarsh: hardening-no-fortify-functions [usr/bin/quillmarsh-reduce]
# The program opens the guide itself, as its home page, from its data folder, which it finds
# relative to its own folder.
quillmarsh: package-contains-documentation-outside-usr-share-doc [usr/share/quillmarsh/guide.html]
# The package is made and distributed by its vendor, not uploaded to Debian's archive: there is no
# intent-to-package bug for its first changelog entry to close.
quillmarsh: initial-upload-closes-no-bugs [usr/share/doc/quillmarsh/changelog.Debian.gz:1]
")
install(FILES "${QM_DOC_OUT}/lintian-overrides" DESTINATION "${CMAKE_INSTALL_DATADIR}/lintian/overrides"
        RENAME quillmarsh)
