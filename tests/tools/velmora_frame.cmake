# The scene's frame seen from outside: the clocks scripts read under a fixed
# frame step, and the cursor drawn over the scaled game screen, each run
# twice from the content folders of tests/game/frame.
foreach(case clocks cursor)
  add_test(NAME velmora.frame.${case}
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/game/frame/frame_test.sh ${case}
                   $<TARGET_FILE:velmora> ${PROJECT_SOURCE_DIR}/tests/game/frame
                   ${CMAKE_CURRENT_SOURCE_DIR}/velmora/png_rows.py
                   ${CMAKE_CURRENT_SOURCE_DIR}/velmora/lsan.supp)
  set_tests_properties(velmora.frame.${case} PROPERTIES LABELS gl)
endforeach()
