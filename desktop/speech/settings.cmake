# The hosts speech packs are downloaded from. The pack files' addresses and digests are
# core/speech/pack_sources.inc.
set(DURIRA_MODEL_HUB_HOST "huggingface.co" CACHE STRING "The model hub's host")
set(DURIRA_MODEL_HUB_SHORT_DOMAIN "hf.co" CACHE STRING "The model hub's second, short domain")
set(DURIRA_MODEL_RAW_HOST "raw.githubusercontent.com" CACHE STRING "The raw-file host of the code-hosting service")
set(DURIRA_MODEL_DOWNLOAD_HOST "download.durira.app" CACHE STRING "Durira's own download host")
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/speech_settings.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  "DURIRA_MODEL_HUB_HOST=\"${DURIRA_MODEL_HUB_HOST}\"" "DURIRA_MODEL_HUB_SHORT_DOMAIN=\"${DURIRA_MODEL_HUB_SHORT_DOMAIN}\""
  "DURIRA_MODEL_RAW_HOST=\"${DURIRA_MODEL_RAW_HOST}\"" "DURIRA_MODEL_DOWNLOAD_HOST=\"${DURIRA_MODEL_DOWNLOAD_HOST}\"")
