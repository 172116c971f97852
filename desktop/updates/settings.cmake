# The update service's build settings. A build without a key does not update itself.
set(DURIRA_UPDATE_SERVICE "https://download.durira.app/updates" CACHE STRING "Address of the update service")
set(DURIRA_UPDATE_KEY "" CACHE STRING "Update key: Base64 of the minisign public-key file; empty for no self-update")
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/update_settings.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  "DURIRA_UPDATE_SERVICE=\"${DURIRA_UPDATE_SERVICE}\"" "DURIRA_UPDATE_KEY=\"${DURIRA_UPDATE_KEY}\"")
