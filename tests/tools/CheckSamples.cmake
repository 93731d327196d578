# Regenerates the committed samples in WORK and fails if any byte differs, so
# a change to a generator cannot silently leave stale samples behind.
# Usage: cmake -DMAKE_SAMPLE=... -DMAKE_TABLE=... -DSAMPLES=... -DWORK=... [-DRUNNER=...]
#        -P CheckSamples.cmake
# RUNNER is a ;-list that runs the tools (Wine for a Windows build).
cmake_minimum_required(VERSION 3.25)

foreach(var MAKE_SAMPLE MAKE_TABLE SAMPLES WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "CheckSamples.cmake needs -D${var}=...")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

function(run_tool)
  execute_process(COMMAND ${RUNNER} ${ARGN} RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    string(JOIN " " command ${ARGN})
    message(FATAL_ERROR "'${command}' failed (${rc}): ${err}")
  endif()
endfunction()

# The table names its input by file name, so the input must keep its name.
run_tool("${MAKE_SAMPLE}" bmp "${WORK}/sample.bmp")
run_tool("${MAKE_TABLE}" "${WORK}/sample.bmp" "${WORK}/sample.tbl")

foreach(name sample.bmp sample.tbl)
  if(NOT EXISTS "${SAMPLES}/${name}")
    message(FATAL_ERROR "missing committed sample ${SAMPLES}/${name}")
  endif()
  file(SHA256 "${SAMPLES}/${name}" committed)
  file(SHA256 "${WORK}/${name}" fresh)
  if(NOT committed STREQUAL fresh)
    message(FATAL_ERROR "${SAMPLES}/${name} differs from a fresh build (${WORK}/${name}); "
                        "regenerate it as samples/README.md describes")
  endif()
endforeach()
