# The name the dynamic loader knows FluidSynth's library by (its SONAME, such as
# libfluidsynth.so.3): the program loads that library itself when music first plays.
function(varlo_fluidsynth_soname out)
  find_library(VARLO_FLUIDSYNTH_LIBRARY NAMES fluidsynth HINTS ${FLUIDSYNTH_LIBRARY_DIRS} REQUIRED)
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${VARLO_FLUIDSYNTH_LIBRARY}
                  OUTPUT_VARIABLE dump COMMAND_ERROR_IS_FATAL ANY)
  if(NOT dump MATCHES "SONAME +([^ \t\r\n]+)")
    message(FATAL_ERROR "no SONAME in ${VARLO_FLUIDSYNTH_LIBRARY}")
  endif()
  set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

# The Debian package that holds that library (libfluidsynth3 for libfluidsynth.so.3);
# empty, with a warning, where no package database knows it.
function(varlo_fluidsynth_package out)
  varlo_fluidsynth_soname(soname)
  get_filename_component(folder ${VARLO_FLUIDSYNTH_LIBRARY} DIRECTORY)
  file(REAL_PATH ${folder} folder)  # dpkg records /usr/lib, not /lib
  execute_process(COMMAND dpkg-query --search ${folder}/${soname}
                  OUTPUT_VARIABLE owner RESULT_VARIABLE failed ERROR_QUIET)
  if(failed OR NOT owner MATCHES "^([^:, ]+)")
    message(WARNING "no Debian package is known to hold ${folder}/${soname}")
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()
