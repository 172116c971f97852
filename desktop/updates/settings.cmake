# The update service's build settings. A build without a key does not update itself.
set(DURIRA_UPDATE_SERVICE "https://download.durira.app/updates" CACHE STRING "Address of the update service")
set(DURIRA_UPDATE_KEY "" CACHE STRING "Update key: Base64 of the minisign public-key file; empty for no self-update")
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/update_settings.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  "DURIRA_UPDATE_SERVICE=\"${DURIRA_UPDATE_SERVICE}\"" "DURIRA_UPDATE_KEY=\"${DURIRA_UPDATE_KEY}\"")

# A build with a key of its own must not read the test-only settings.
if(TARGET GTest::gtest)
  add_executable(keyed_settings_test ${CMAKE_CURRENT_LIST_DIR}/tests/keyed/keyed_settings_test.cpp)
  target_sources(keyed_settings_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tests/keyed/keyed_settings.cpp)
  target_include_directories(keyed_settings_test PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(keyed_settings_test PRIVATE GTest::gtest GTest::gtest_main)
  target_compile_definitions(keyed_settings_test PRIVATE DURIRA_VERSION="${PROJECT_VERSION}")
  gtest_discover_tests(keyed_settings_test DISCOVERY_TIMEOUT 60)
endif()
