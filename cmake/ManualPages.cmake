# Manual pages are installed compressed, as Debian's policy wants them: gzip -9n keeps neither
# the name nor the time, so one page always makes the same file.
find_program(GZIP_PROGRAM gzip REQUIRED)

# tkl482_install_manual_page(<page> <component>): the page (tkl482ctl.1) of the current source
# folder, installed with the package of that component.
function(tkl482_install_manual_page page component)
    get_filename_component(name ${page} NAME)
    get_filename_component(extension ${page} LAST_EXT)
    string(SUBSTRING ${extension} 1 1 section)
    set(folder ${CMAKE_BINARY_DIR}/man)
    add_custom_command(OUTPUT ${folder}/${name}.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
        COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/${page} ${folder}/${name}
        COMMAND ${GZIP_PROGRAM} -9nf ${folder}/${name}
        DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${page}
        COMMENT "Compressing manual page ${name}"
        VERBATIM)
    add_custom_target(manual_${name} ALL DEPENDS ${folder}/${name}.gz)
    install(FILES ${folder}/${name}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section}
            COMPONENT ${component})
endfunction()
