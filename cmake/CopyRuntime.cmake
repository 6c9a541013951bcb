# Copies the run-time folders named in DIRS from SRC to DST (script mode).
string(REPLACE "," ";" dirs "${DIRS}")
foreach(d ${dirs})
  if(IS_DIRECTORY ${SRC}/${d})
    file(COPY ${SRC}/${d} DESTINATION ${DST})
  endif()
endforeach()
