# Checks that the command-line client's executable needs none of the shared libraries it must not
# load when it starts: the locale libraries (the client reads its catalogue itself) and the
# desktop's graphics, fonts and line editing.
#   cmake -DREADELF=<readelf> -DPROGRAM=<client executable> -P CheckLibraries.cmake
execute_process(COMMAND "${READELF}" -d "${PROGRAM}" RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "${READELF} -d ${PROGRAM} failed: ${_err}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*" _needed "${_out}")
set(_refused "")
foreach(entry IN LISTS _needed)
  if(entry MATCHES "libicu|libboost|libcairo|libpango|libedit|libfontconfig|libglib")
    list(APPEND _refused "${entry}")
  endif()
endforeach()
if(_refused)
  list(JOIN _refused "\n" _list)
  message(FATAL_ERROR "The client needs libraries it must not load:\n${_list}")
endif()
message(STATUS "The client needs:\n${_needed}")
