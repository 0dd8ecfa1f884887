# Compile settings shared by every target of the project.

function(nimbrel_strict_target target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-unused-parameter)
endfunction()

# The strict Qt defines: no silent conversions between text encodings and no
# narrowing in signal connections.
function(nimbrel_strict_qt target)
  nimbrel_strict_target(${target})
  target_compile_definitions(${target} PRIVATE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_NO_CAST_FROM_BYTEARRAY
    QT_NO_URL_CAST_FROM_STRING
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_NO_FOREACH
    QT_USE_QSTRINGBUILDER
    QT_STRICT_ITERATORS
    QT_DISABLE_DEPRECATED_BEFORE=0x060400)
endfunction()

# Copies files from Debian font packages into the client's assets at build
# time. A missing file names the package to install.
function(nimbrel_copy_font out_list dest_dir package source)
  if(NOT EXISTS "${source}")
    message(FATAL_ERROR "Font ${source} is missing: install the Debian package ${package} (scripts/setup does)")
  endif()
  get_filename_component(name "${source}" NAME)
  set(dest "${dest_dir}/${name}")
  add_custom_command(OUTPUT "${dest}"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${source}" "${dest}"
    DEPENDS "${source}" VERBATIM)
  set(${out_list} ${${out_list}} "${dest}" PARENT_SCOPE)
endfunction()

# Tests and their support code are built for the compiler's time rather than
# the program's: -Og and no debug information in the optimised build types
# (the product's own code keeps its flags, and the sanitizer build keeps -O0 -g).
# Code generation is most of a test file's compile time: a typical one took
# 14.6 s at -O2 -g and 6.4 s at -Og -g0. Every target that reuses a precompiled
# header must get the same flags as the target that made it.
function(nimbrel_test_code target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-Og -g0>)
endfunction()

# Sets `out` to a test's time limit of `seconds`, grown for sanitized builds.
function(nimbrel_test_timeout out seconds)
  math(EXPR limit "${seconds} * ${NIMBREL_TEST_TIME_SCALE}")
  set(${out} ${limit} PARENT_SCOPE)
endfunction()

# Compiles the target's files in batches of eight (a unity build): the heavy
# headers and the templates each file instantiates (Asio, Beast and JSON in the
# server, Qt and QCoro in the client) are then parsed and compiled once per
# batch instead of once per file. Names local to a file (anonymous
# namespaces, statics) must differ between the target's files.
# -DNIMBREL_UNITY_BUILD=OFF compiles file by file again, as a check that every
# file includes what it uses and for tools that read compile_commands.json
# per file.
function(nimbrel_unity_build target)
  if(NIMBREL_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    # g++ warns when a type with linkage (a coroutine's frame, say) holds one
    # from an anonymous namespace of a file other than the one it compiles,
    # which is every file of a batch.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
endfunction()
