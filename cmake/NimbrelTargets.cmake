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
