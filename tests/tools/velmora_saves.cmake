# Saved games driven from game scripts: the small games of tests/game/saves
# run headless in a per-user folder of their own, their printed output
# compared with expected.txt and the slot files they leave checked.
foreach(case play autosave)
  add_test(NAME velmora.saves.${case}
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/game/saves/saves_test.sh ${case}
                   $<TARGET_FILE:velmora> $<TARGET_FILE:ggasset> ${PROJECT_SOURCE_DIR}/tests/game/saves
                   ${CMAKE_CURRENT_SOURCE_DIR}/velmora/lsan.supp)
  set_tests_properties(velmora.saves.${case} PROPERTIES LABELS gl)
endforeach()
