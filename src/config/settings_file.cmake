# The settings file (reader and writer), its value rules and the string-table list lines.
target_sources(tkl482_config PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/Blanks.h
    ${CMAKE_CURRENT_LIST_DIR}/SettingsFile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SettingsFile.h
    ${CMAKE_CURRENT_LIST_DIR}/SettingsFileKeys.h
    ${CMAKE_CURRENT_LIST_DIR}/SettingsFileReader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SettingsFileWriter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SettingsValue.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SettingsValue.h
    ${CMAKE_CURRENT_LIST_DIR}/StringTableLine.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StringTableLine.h
)

# Factory settings lie beside the programs, in the build tree as after installation.
# COPYONLY keeps the CR LF line ends byte for byte.
configure_file(${CMAKE_CURRENT_LIST_DIR}/Default.ini
    ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/Default.ini COPYONLY)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/Default.ini DESTINATION ${CMAKE_INSTALL_BINDIR})
