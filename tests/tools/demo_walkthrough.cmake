# The sample game played end to end: the content build, then the walkthrough
# replayed on the packed archives with its milestones and reference frames.
# screen_compare is the small picture comparison the replay uses;
# screen_compare_tests shows on the reference frames which faults its
# tolerance catches.
add_library(screen_compare_core STATIC ${CMAKE_CURRENT_SOURCE_DIR}/demo/ScreenCompare.cpp)
target_link_libraries(screen_compare_core PUBLIC velmora_render)
add_executable(screen_compare ${CMAKE_CURRENT_SOURCE_DIR}/demo/screen_compare.cpp)
target_link_libraries(screen_compare PRIVATE screen_compare_core)
add_executable(screen_compare_tests ${CMAKE_CURRENT_SOURCE_DIR}/demo/ScreenCompareTests.cpp)
target_link_libraries(screen_compare_tests PRIVATE screen_compare_core velmora_test_main)
target_compile_definitions(screen_compare_tests PRIVATE
                           VELMORA_DEMO_DIR="${CMAKE_CURRENT_SOURCE_DIR}/demo")
gtest_discover_tests(screen_compare_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 TEST_PREFIX demo.)
foreach(case walkthrough compare)
  add_test(NAME demo.${case}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/demo_walkthrough.sh ${case}
                   $<TARGET_FILE:velmora> ${CMAKE_BINARY_DIR}/bin ${CMAKE_BINARY_DIR}/game
                   ${CMAKE_CURRENT_SOURCE_DIR}/velmora/lsan.supp $<TARGET_FILE:screen_compare>)
endforeach()
# The replay plays about 100 seconds of game; the sanitizer build needs a few
# minutes for it on a loaded machine.
set_tests_properties(demo.walkthrough PROPERTIES LABELS gl TIMEOUT 1200 RESOURCE_LOCK demo_game)
