# Broken content played headless: truncated archives, bundles from another
# build, rooms, costumes and dialogs that name missing things, scripts that
# do not compile. Each must end with a message naming the file, never a
# crash, a hang or a sanitizer report.
add_test(NAME velmora.badcontent
         COMMAND bash ${PROJECT_SOURCE_DIR}/tests/game/badcontent/badcontent_test.sh $<TARGET_FILE:velmora>
                 $<TARGET_FILE:mossy> $<TARGET_FILE:devira> ${PROJECT_SOURCE_DIR}
                 ${CMAKE_CURRENT_SOURCE_DIR}/velmora/lsan.supp)
set_tests_properties(velmora.badcontent PROPERTIES LABELS gl)
