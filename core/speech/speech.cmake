# The speech runtime: installed from npm, copied into the "speech" folder beside the program
# (build/desktop/speech), and its manifest compiled into durira_core.
set(SPEECH_RUNTIME_DIR ${CMAKE_SOURCE_DIR}/core/speech/runtime)
set(SPEECH_RUNTIME_OUT ${CMAKE_BINARY_DIR}/desktop/speech)
set(SPEECH_TEST_FILES ${CMAKE_BINARY_DIR}/speech-test)
set(SPEECH_MANIFEST_CPP ${CMAKE_BINARY_DIR}/generated/speech_runtime_manifest.cpp)
add_custom_command(
  OUTPUT ${SPEECH_MANIFEST_CPP} ${SPEECH_RUNTIME_OUT}/libonnxruntime.so
    ${SPEECH_RUNTIME_OUT}/libsherpa-onnx-c-api.so ${SPEECH_TEST_FILES}/silero_vad.onnx
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/speech-runtime.sh ${SPEECH_RUNTIME_OUT} ${SPEECH_TEST_FILES} ${SPEECH_MANIFEST_CPP}
  DEPENDS ${SPEECH_RUNTIME_DIR}/package.json ${SPEECH_RUNTIME_DIR}/package-lock.json
    ${CMAKE_SOURCE_DIR}/scripts/speech-runtime.sh ${CMAKE_SOURCE_DIR}/core/speech/tests/fixtures/pack-sources.tsv
  COMMENT "Copying the speech runtime"
  VERBATIM)
target_sources(durira_speech PRIVATE ${SPEECH_MANIFEST_CPP})

# The speech worker as its own small program, for the tests that run it as a child process.
add_executable(speech_worker_host ${CMAKE_SOURCE_DIR}/core/speech/tests/speech_worker_host.cc)
target_link_libraries(speech_worker_host PRIVATE durira_speech)
if(TARGET core_tests)
  add_dependencies(core_tests speech_worker_host)
  target_compile_definitions(core_tests PRIVATE
    DURIRA_SPEECH_WORKER_HOST="$<TARGET_FILE:speech_worker_host>"
    DURIRA_SPEECH_RUNTIME="${SPEECH_RUNTIME_OUT}"
    DURIRA_SPEECH_TEST_FILES="${SPEECH_TEST_FILES}")
endif()

# Stand-ins for the sherpa-onnx library that report another version or lack a function.
foreach(fake IN ITEMS "old;\"1.12.9\";FAKE_PLAIN" "short;\"1.13\";FAKE_PLAIN" "incomplete;\"1.13.8\";FAKE_WITHOUT_FLUSH")
  list(GET fake 0 name)
  list(GET fake 1 version)
  list(GET fake 2 extra)
  add_library(fake_sherpa_${name} MODULE ${CMAKE_SOURCE_DIR}/core/speech/tests/fake_sherpa.c)
  target_compile_definitions(fake_sherpa_${name} PRIVATE FAKE_VERSION=${version} ${extra})
  if(TARGET core_tests)
    add_dependencies(core_tests fake_sherpa_${name})
  endif()
endforeach()
if(TARGET core_tests)
  target_compile_definitions(core_tests PRIVATE DURIRA_FAKE_SHERPA_DIR="${CMAKE_BINARY_DIR}/core")
endif()
