# Loose content folders that depend on where the game is started from: each
# runs from the build tree with its content elsewhere.
foreach(case addfolder roomsatexit)
  add_test(NAME velmora.loose.${case}
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/game/scene/scene_test.sh ${case}
                   $<TARGET_FILE:velmora> ${PROJECT_SOURCE_DIR}/tests/game/loose
                   ${CMAKE_CURRENT_SOURCE_DIR}/velmora/lsan.supp)
  set_tests_properties(velmora.loose.${case} PROPERTIES LABELS gl)
endforeach()
