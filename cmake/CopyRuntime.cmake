# Copies the run-time folders named in DIRS from SRC to DST, and makes the folders named in
# EMPTY_DIRS in DST when they are missing (script mode).
string(REPLACE "," ";" dirs "${DIRS}")
foreach(d ${dirs})
  if(IS_DIRECTORY ${SRC}/${d})
    file(COPY ${SRC}/${d} DESTINATION ${DST})
  endif()
endforeach()
string(REPLACE "," ";" empty_dirs "${EMPTY_DIRS}")
foreach(d ${empty_dirs})
  file(MAKE_DIRECTORY ${DST}/${d})
endforeach()
