# The sample game played end to end: the content build, then the walkthrough
# replayed on the packed archives with its milestones and reference frames.
# screen_compare is the small picture comparison the replay uses.
add_executable(screen_compare ${CMAKE_CURRENT_SOURCE_DIR}/demo/screen_compare.cpp)
target_link_libraries(screen_compare PRIVATE velmora_render)
foreach(case walkthrough compare)
  add_test(NAME demo.${case}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/demo_walkthrough.sh ${case}
                   $<TARGET_FILE:velmora> ${CMAKE_BINARY_DIR}/bin ${CMAKE_BINARY_DIR}/game
                   ${CMAKE_CURRENT_SOURCE_DIR}/velmora/lsan.supp $<TARGET_FILE:screen_compare>)
endforeach()
# The replay plays about 100 seconds of game; the sanitizer build needs a few
# minutes for it on a loaded machine.
set_tests_properties(demo.walkthrough PROPERTIES LABELS gl TIMEOUT 1200)
