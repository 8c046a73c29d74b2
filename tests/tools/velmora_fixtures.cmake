# Script fixtures of the game's natives run headlessly through the game
# scene: content folders of tests/game/fixtures replayed from their input
# files, their printed output compared with expected.txt (and their
# standard error with stderr.txt where they have one). Cases with a
# bank, a wave-file output or screenshots go through fixture_test.sh,
# which prepares them, runs them and checks what they leave behind.
foreach(case ui dialog entities speech)
  add_test(NAME velmora.fixtures.${case}
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/game/scene/scene_test.sh ${case}
                   $<TARGET_FILE:velmora> ${PROJECT_SOURCE_DIR}/tests/game/fixtures
                   ${CMAKE_CURRENT_SOURCE_DIR}/velmora/lsan.supp)
  set_tests_properties(velmora.fixtures.${case} PROPERTIES LABELS gl)
endforeach()
foreach(case sound tween)
  add_test(NAME velmora.fixtures.${case}
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/game/fixtures/fixture_test.sh ${case}
                   $<TARGET_FILE:velmora> $<TARGET_FILE:ggasset> ${PROJECT_SOURCE_DIR}/tests/game/fixtures
                   ${CMAKE_CURRENT_SOURCE_DIR}/velmora/lsan.supp)
  set_tests_properties(velmora.fixtures.${case} PROPERTIES LABELS gl)
endforeach()
