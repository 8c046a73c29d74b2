# Soak runs on random input (--random-input): the minimal content for a few
# thousand frames, and a scene whose scripts print every input callback,
# played twice from one seed.
foreach(case minimal scripts)
  add_test(NAME velmora.soak.${case}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/velmora_soak_test.sh ${case} $<TARGET_FILE:velmora>
                   ${CMAKE_CURRENT_SOURCE_DIR}/velmora/lsan.supp ${PROJECT_SOURCE_DIR}/content/minimal
                   ${PROJECT_SOURCE_DIR}/tests/game/scene/pointer)
  set_tests_properties(velmora.soak.${case} PROPERTIES LABELS gl)
endforeach()
