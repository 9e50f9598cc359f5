# Test: the built Corvatrix.chm holds every page of the help sources, and the
# contents lists every page.
#
#   cmake -DCHM=<Corvatrix.chm> -DHELP_SOURCE_DIR=<help sources> -DEXTRACT=<extract_chmLib>
#         -P check_help.cmake

foreach(arg CHM HELP_SOURCE_DIR EXTRACT)
  if(NOT DEFINED ${arg})
    message(FATAL_ERROR "check_help.cmake: ${arg} is not set")
  endif()
endforeach()

if(NOT EXISTS "${CHM}")
  message(FATAL_ERROR "${CHM} is missing: build the target corvatrix_help")
endif()

file(GLOB pages RELATIVE "${HELP_SOURCE_DIR}" "${HELP_SOURCE_DIR}/*.html")
if(NOT pages)
  message(FATAL_ERROR "no help pages found in ${HELP_SOURCE_DIR}")
endif()

set(tmp "$ENV{TMPDIR}")
if(NOT tmp)
  set(tmp "/tmp")
endif()
string(RANDOM LENGTH 10 tag)
set(dir "${tmp}/corvatrix-help-check-${tag}")

execute_process(
  COMMAND "${EXTRACT}" "${CHM}" "${dir}"
  RESULT_VARIABLE rc
  OUTPUT_QUIET
  ERROR_VARIABLE err)

set(problems "")
if(NOT rc EQUAL 0)
  string(APPEND problems "\n  ${EXTRACT} exited with ${rc}: ${err}")
endif()
set(toc "")
if(EXISTS "${dir}/toc.hhc")
  file(READ "${dir}/toc.hhc" toc)
else()
  string(APPEND problems "\n  toc.hhc is not inside")
endif()
foreach(page IN LISTS pages)
  if(NOT EXISTS "${dir}/${page}")
    string(APPEND problems "\n  ${page} is not inside")
  endif()
  string(FIND "${toc}" "value=\"${page}\"" at)
  if(at EQUAL -1)
    string(APPEND problems "\n  ${page} is not in the contents (toc.hhc)")
  endif()
endforeach()
file(REMOVE_RECURSE "${dir}")

if(problems)
  message(FATAL_ERROR "${CHM} is incomplete:${problems}")
endif()
list(LENGTH pages count)
message(STATUS "${CHM}: all ${count} help pages inside")
