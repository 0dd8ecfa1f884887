# The fuzz targets in the main build: tests/fuzz is built as a project of its
# own with clang and the sanitizers (into <build>/fuzz), and ctest runs each
# target for a few seconds over its committed corpus (label "fuzz").
# -DNIMBREL_BUILD_FUZZERS=OFF leaves them out; they are left out by
# themselves, with a warning, when clang or libFuzzer is missing.

option(NIMBREL_BUILD_FUZZERS "Build the libFuzzer targets (clang) and run them briefly in ctest" ON)
set(NIMBREL_FUZZ_SECONDS 15 CACHE STRING "How long ctest runs each fuzz target")
set(NIMBREL_FUZZ_JOBS 4 CACHE STRING "Compile jobs of the fuzz targets' build (it runs beside the main build)")

set(nimbrel_fuzz_targets
  client_records client_cookies client_channel
  server_json_body server_multipart server_request server_ws_message)

if(NIMBREL_BUILD_FUZZERS AND NIMBREL_BUILD_CLIENT AND NIMBREL_BUILD_SERVER)
  find_program(NIMBREL_FUZZ_CLANGXX clang++)
  set(nimbrel_libfuzzer "")
  if(NIMBREL_FUZZ_CLANGXX)
    execute_process(COMMAND ${NIMBREL_FUZZ_CLANGXX} --print-runtime-dir
      OUTPUT_VARIABLE nimbrel_rt_dir OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    file(GLOB nimbrel_libfuzzer "${nimbrel_rt_dir}/libclang_rt.fuzzer*.a")
  endif()
  if(NOT nimbrel_libfuzzer)
    message(WARNING "The fuzz targets are left out: install clang and libclang-rt-14-dev (scripts/setup does)")
  else()
    include(ExternalProject)
    set(fuzz_build "${CMAKE_BINARY_DIR}/fuzz")
    ExternalProject_Add(nimbrel_fuzzers
      SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}"
      BINARY_DIR "${fuzz_build}"
      # Kept inside the fuzz build: removing that folder builds it afresh.
      PREFIX "${fuzz_build}/external"
      STAMP_DIR "${fuzz_build}/external/stamp"
      CMAKE_GENERATOR Ninja
      CMAKE_ARGS -DCMAKE_CXX_COMPILER=${NIMBREL_FUZZ_CLANGXX} -DCMAKE_BUILD_TYPE=RelWithDebInfo
      BUILD_COMMAND ${CMAKE_COMMAND} --build "${fuzz_build}" -j ${NIMBREL_FUZZ_JOBS}
      BUILD_ALWAYS ON
      INSTALL_COMMAND ""
      USES_TERMINAL_BUILD ON)
    foreach(target IN LISTS nimbrel_fuzz_targets)
      add_test(NAME fuzz_${target}
        COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/run.sh" "${fuzz_build}" ${target} ${NIMBREL_FUZZ_SECONDS}
          "${CMAKE_BINARY_DIR}/fuzz-work/${target}")
      # libFuzzer stops itself after the given time; the limit only catches a hang.
      math(EXPR limit "${NIMBREL_FUZZ_SECONDS} * 4 + 60")
      set_tests_properties(fuzz_${target} PROPERTIES LABELS fuzz TIMEOUT ${limit})
    endforeach()
  endif()
endif()
