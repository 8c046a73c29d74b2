# Soak runs on random input (--random-input): the minimal content for a few
# thousand frames, a scene whose scripts print every input callback, played
# twice from one seed, and a game that quits when its button is clicked.
foreach(case minimal scripts aims)
  add_test(NAME velmora.soak.${case}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/velmora_soak_test.sh ${case} $<TARGET_FILE:velmora>
                   ${CMAKE_CURRENT_SOURCE_DIR}/velmora/lsan.supp ${PROJECT_SOURCE_DIR}/content/minimal
                   ${PROJECT_SOURCE_DIR}/tests/game/scene/pointer ${PROJECT_SOURCE_DIR}/tests/game/scene/soak
                   ${PROJECT_SOURCE_DIR}/tests/game/fixtures/ui/SpriteSheets)
  set_tests_properties(velmora.soak.${case} PROPERTIES LABELS gl)
endforeach()
