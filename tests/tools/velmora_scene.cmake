# The game scene driven from outside: content folders of tests/game/scene
# whose Boot.mossy prints each callback, replayed headlessly from their
# input files; a deterministic replay run twice; a malformed input file.
foreach(case pointer states replay badinput)
  add_test(NAME velmora.scene.${case}
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/game/scene/scene_test.sh ${case}
                   $<TARGET_FILE:velmora> ${PROJECT_SOURCE_DIR}/tests/game/scene
                   ${CMAKE_CURRENT_SOURCE_DIR}/velmora/lsan.supp)
  set_tests_properties(velmora.scene.${case} PROPERTIES LABELS gl)
endforeach()
