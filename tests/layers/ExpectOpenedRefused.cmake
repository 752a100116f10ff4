# cmake -D BUILD_DIR=... -D PROBES=layer_spelling_calendar_<name>;... -D CHECK=<command> -D NINJA=...
#       -D OBJECTS=<this folder's CMakeFiles> -P ExpectOpenedRefused.cmake
# Builds each probe, which must compile, then checks the headers its object opened as calendar's: a
# probe named "public_..." must pass, every other must be refused for app/Tarvolin.h.
foreach(probe IN LISTS PROBES)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${probe}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${probe} does not compile, so it proves nothing about the check:\n${out}")
  endif()
  file(RELATIVE_PATH objects ${BUILD_DIR} ${OBJECTS}/${probe}.dir)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env NINJA=${NINJA} ${CHECK} --objects ${objects} --as calendar
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(probe MATCHES "_public_")
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${probe} includes a header of its own folder and should pass:\n${out}")
    endif()
    message(STATUS "${probe}: passes")
    continue()
  endif()
  if(rc EQUAL 0)
    message(FATAL_ERROR "${probe} passed the check: calendar reaches app/Tarvolin.h unseen\n${out}")
  endif()
  if(NOT out MATCHES "${probe}[^\n]* opened app/Tarvolin.h: calendar may include the headers of")
    message(FATAL_ERROR "${probe} was refused for another reason than app/Tarvolin.h:\n${out}")
  endif()
  message(STATUS "${probe}: refused\n${out}")
endforeach()
