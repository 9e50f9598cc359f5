# Compiles the help project help/Corvatrix.hhp into Corvatrix.chm.
#
#   cmake -DCHMCMD=<chmcmd> -DHELP_SOURCE_DIR=<help sources> -DWORK_DIR=<scratch folder>
#         -DOUTPUT=<path of Corvatrix.chm> -P build_help.cmake
#
# chmcmd writes its output beside the project, so a fresh copy of the sources is compiled
# in WORK_DIR. The script fails, and leaves no Corvatrix.chm behind, when chmcmd exits
# non-zero (it exits 217 and leaves an empty file when a listed file is missing), when a
# page links to a file that is not there, or when the result is missing, empty or not a
# CHM file.

foreach(arg CHMCMD HELP_SOURCE_DIR WORK_DIR OUTPUT)
  if(NOT DEFINED ${arg})
    message(FATAL_ERROR "build_help.cmake: ${arg} is not set")
  endif()
endforeach()

set(chm "${WORK_DIR}/Corvatrix.chm")

function(fail reason)
  file(REMOVE "${chm}" "${OUTPUT}")
  message(FATAL_ERROR "Corvatrix.chm not built: ${reason}")
endfunction()

if(NOT EXISTS "${CHMCMD}")
  fail("the CHM compiler ${CHMCMD} is missing (Debian package fp-utils)")
endif()

# A fresh copy, so that a file deleted from the sources cannot survive from an earlier build.
file(REMOVE_RECURSE "${WORK_DIR}")
file(COPY "${HELP_SOURCE_DIR}/" DESTINATION "${WORK_DIR}")

execute_process(
  COMMAND "${CHMCMD}" Corvatrix.hhp
  WORKING_DIRECTORY "${WORK_DIR}"
  RESULT_VARIABLE rc
  OUTPUT_VARIABLE log
  ERROR_VARIABLE log)

if(NOT rc EQUAL 0)
  fail("chmcmd exited with ${rc}:\n${log}")
endif()
# chmcmd only warns about links and pictures it cannot find; a broken help page is an error here.
if(log MATCHES "couldn't find it on disk|does not exist")
  fail("a help page refers to a missing file:\n${log}")
endif()
if(NOT EXISTS "${chm}")
  fail("chmcmd wrote no file:\n${log}")
endif()
file(SIZE "${chm}" size)
if(size EQUAL 0)
  fail("chmcmd wrote an empty file:\n${log}")
endif()
file(READ "${chm}" magic LIMIT 4 HEX)
if(NOT magic STREQUAL "49545346") # "ITSF"
  fail("the file chmcmd wrote is not a CHM file")
endif()

get_filename_component(output_dir "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${output_dir}")
file(COPY_FILE "${chm}" "${OUTPUT}")
