# devira is checked from outside, one named test per behaviour, each running
# devira_test.sh with its case name against the fixtures in devira/.
foreach(case roundtrip usage refusals)
  add_test(NAME devira.${case}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/devira_test.sh ${case}
                   $<TARGET_FILE:devira> ${CMAKE_CURRENT_SOURCE_DIR}/devira)
endforeach()
