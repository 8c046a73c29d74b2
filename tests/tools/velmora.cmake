# velmora is run from outside, headless, one named test per behaviour: a
# short run of the minimal content checked by its exit status, log,
# preferences and screenshot; a screenshot taken when the game quits;
# the exit statuses of a halted game, of --keep-going and of --expect-quit;
# --rmprefs; the help and usage errors.
foreach(case run quitshot endings rmprefs usage)
  add_test(NAME velmora.${case}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/velmora_test.sh ${case}
                   $<TARGET_FILE:velmora> ${CMAKE_CURRENT_SOURCE_DIR}/velmora ${PROJECT_SOURCE_DIR}/content/minimal)
  set_tests_properties(velmora.${case} PROPERTIES LABELS gl)
endforeach()
