# Each library names its headers by its folder under src (config/model/RegisterMap.h), and only
# the targets that link to it can include them: its include directory in the build tree holds
# nothing but a link to its own folder under that name. A layer crossing the wrong way then
# fails to compile instead of building quietly.
include_guard(GLOBAL)

# tkl482_header_folder(<target> <folder>)
# Makes the headers of the current source folder includable as <folder>/Name.h by <target> and
# by whatever links to it (PUBLIC).
function(tkl482_header_folder target folder)
    set(root ${CMAKE_BINARY_DIR}/include/${target})
    set(link ${root}/${folder})
    get_filename_component(parent ${link} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    # Made once; again only when the sources moved (a link left by another checkout).
    set(current "")
    if(IS_SYMLINK ${link})
        file(READ_SYMLINK ${link} current)
    endif()
    if(NOT current STREQUAL CMAKE_CURRENT_SOURCE_DIR)
        file(REMOVE ${link})
        file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${link} SYMBOLIC)
    endif()
    target_include_directories(${target} PUBLIC ${root})
    tkl482_moc_header_folder(${target} ${folder})
endfunction()

# tkl482_moc_header_folder(<target> <folder>)
# The code moc writes for <target>'s headers includes them as <folder>/Name.h, through the link
# above, instead of by a path from the build folder up to the sources. The programs' debug
# information, and with it their build IDs, then does not depend on where the build folder lies.
function(tkl482_moc_header_folder target folder)
    set_property(TARGET ${target} APPEND PROPERTY AUTOMOC_MOC_OPTIONS -p ${folder})
endfunction()
