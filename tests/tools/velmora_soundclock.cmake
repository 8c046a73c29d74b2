# Sounds on the frame clock: a game that waits on its sounds prints the same
# times in three runs on a fixed frame step (tests/game/soundclock).
add_test(NAME velmora.soundclock
         COMMAND bash ${PROJECT_SOURCE_DIR}/tests/game/soundclock/soundclock_test.sh $<TARGET_FILE:velmora>
                 $<TARGET_FILE:ggasset> ${PROJECT_SOURCE_DIR}/tests/game/soundclock
                 ${CMAKE_CURRENT_SOURCE_DIR}/velmora/lsan.supp)
set_tests_properties(velmora.soundclock PROPERTIES LABELS gl)
