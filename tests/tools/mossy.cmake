# mossy is checked from outside, one named test per behaviour, each running
# mossy_test.sh with its case name against the fixtures in mossy/.
foreach(case pp tokens lexer-errors check compile dump usage)
  add_test(NAME mossy.${case}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/mossy_test.sh ${case}
                   $<TARGET_FILE:mossy> ${CMAKE_CURRENT_SOURCE_DIR}/mossy)
endforeach()
