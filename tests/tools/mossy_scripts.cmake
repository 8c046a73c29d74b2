# Every program under tests/scripts (in its feature folder) runs through
# `mossy run` twice, without and with reference counting; run_script.sh
# compares what it prints and its exit status with the NAME.out, NAME.err
# and NAME.status files beside it. A test is named after the folder and the
# program, as mossy_script.threads.breaktime.
get_filename_component(MOSSY_SCRIPTS_DIR ${CMAKE_CURRENT_LIST_DIR}/../scripts ABSOLUTE)
file(GLOB_RECURSE MOSSY_SCRIPTS CONFIGURE_DEPENDS ${MOSSY_SCRIPTS_DIR}/*.mossy)
foreach(script ${MOSSY_SCRIPTS})
  file(RELATIVE_PATH relative ${MOSSY_SCRIPTS_DIR} ${script})
  string(REGEX REPLACE "\\.mossy$" "" relative ${relative})
  string(REPLACE "/" "." name ${relative})
  add_test(NAME mossy_script.${name}
           COMMAND bash ${MOSSY_SCRIPTS_DIR}/run_script.sh $<TARGET_FILE:mossy> ${script})
  add_test(NAME mossy_script_refcount.${name}
           COMMAND bash ${MOSSY_SCRIPTS_DIR}/run_script.sh $<TARGET_FILE:mossy> ${script} --refcount 1)
  # A fault in the loop could spin forever; fail it instead of holding the suite.
  set_tests_properties(mossy_script.${name} mossy_script_refcount.${name} PROPERTIES TIMEOUT 60)
endforeach()
