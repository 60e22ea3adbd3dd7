# Byte and hex helpers (kept beside the keyboard tests, registered here).
add_executable(test_modbyte ${CMAKE_CURRENT_LIST_DIR}/../keyboard/modByteTest.cpp)
target_link_libraries(test_modbyte PRIVATE tkl482_ansi GTest::gtest_main)
gtest_discover_tests(test_modbyte)

# The settings file, its value rules and the string-table list lines.
add_executable(test_settingsfile
    ${CMAKE_CURRENT_LIST_DIR}/SettingsFileTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SettingsFileReaderTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SettingsValueTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StringTableLineTest.cpp
)
target_include_directories(test_settingsfile PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(test_settingsfile PRIVATE tkl482_config GTest::gtest_main)
target_compile_definitions(test_settingsfile PRIVATE
    TKL482_TEST_DATA_DIR="${CMAKE_CURRENT_LIST_DIR}/data"
    TKL482_DEFAULT_INI_SOURCE="${PROJECT_SOURCE_DIR}/src/config/Default.ini"
    TKL482_DEFAULT_INI_BIN="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/Default.ini"
)
gtest_discover_tests(test_settingsfile)
