# quelt_add_test(NAME LABEL TIMEOUT COMMAND ARG... [WORKING_DIRECTORY DIR]
#                [PROPERTIES PROPERTY VALUE...]): one CTest test, with the
# label that `ctest -L LABEL` runs it by and the seconds it may take;
# further test properties after PROPERTIES.
function(quelt_add_test name label timeout)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "WORKING_DIRECTORY" "COMMAND;PROPERTIES")
  if(NOT arg_COMMAND OR arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "quelt_add_test(${name}): COMMAND missing, or stray arguments: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(arg_WORKING_DIRECTORY)
    add_test(NAME ${name} COMMAND ${arg_COMMAND} WORKING_DIRECTORY ${arg_WORKING_DIRECTORY})
  else()
    add_test(NAME ${name} COMMAND ${arg_COMMAND})
  endif()
  set_tests_properties(${name} PROPERTIES LABELS ${label} TIMEOUT ${timeout} ${arg_PROPERTIES})
endfunction()
