# qx_subsystem(<name> SOURCES ... [DEPS ...])
# Declares the static library qx_<name> for one subsystem folder (an interface library while
# the folder has headers only).
function(qx_subsystem name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  list(FILTER A_SOURCES INCLUDE REGEX "\\.(cpp|h|qrc)$")
  set(cpps ${A_SOURCES})
  list(FILTER cpps INCLUDE REGEX "\\.cpp$")
  if(cpps)
    add_library(qx_${name} STATIC ${A_SOURCES})
    target_include_directories(qx_${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(qx_${name} PUBLIC ${A_DEPS})
  else()
    add_library(qx_${name} INTERFACE)
    target_include_directories(qx_${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(qx_${name} INTERFACE ${A_DEPS})
  endif()
endfunction()

# qx_copy_tree(<target> <source dir> <dest dir relative to bin>)
# Copies a folder of run-time files beside the programs whenever <target> builds.
function(qx_copy_tree target src dest)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${src} ${QX_BIN_DIR}/${dest})
endfunction()
