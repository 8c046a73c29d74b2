# Saved games in the sample game: one walkthrough recorded with a save at
# each milestone (the fixture), then a fresh process resumes each save and
# plays the rest to the credits, and --check-saves reads the saves against
# the game as it is and as a changed game.
set(DEMO_SAVES_WORK ${CMAKE_BINARY_DIR}/demo-saves)
set(DEMO_SAVES_ARGS $<TARGET_FILE:velmora> ${CMAKE_BINARY_DIR}/bin ${CMAKE_BINARY_DIR}/game
                    ${CMAKE_CURRENT_SOURCE_DIR}/velmora/lsan.supp $<TARGET_FILE:screen_compare> ${DEMO_SAVES_WORK})
add_test(NAME demo.saves.record COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/demo_saves.sh record ${DEMO_SAVES_ARGS})
set_tests_properties(demo.saves.record PROPERTIES FIXTURES_SETUP demo_saves LABELS gl TIMEOUT 1200
                     RESOURCE_LOCK demo_game)
# The milestones that save: those inside the dialog share the save after it,
# and the last two start the ending cutscene and the credits.
foreach(slot 1 3 4 5 6 7 8 9)
  add_test(NAME demo.saves.resume.${slot}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/demo_saves.sh resume ${DEMO_SAVES_ARGS} ${slot})
  set_tests_properties(demo.saves.resume.${slot} PROPERTIES FIXTURES_REQUIRED demo_saves LABELS gl TIMEOUT 1200)
endforeach()
add_test(NAME demo.saves.check COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/demo_saves.sh check ${DEMO_SAVES_ARGS})
set_tests_properties(demo.saves.check PROPERTIES FIXTURES_REQUIRED demo_saves TIMEOUT 600)
