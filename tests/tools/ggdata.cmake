# ggdata is checked from outside, one named test per behaviour, each running
# ggdata_test.sh with its case name against the fixtures in ggdata/.
foreach(case text binary check usage unreadable store scramble)
  add_test(NAME ggdata.${case}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/ggdata_test.sh ${case}
                   $<TARGET_FILE:ggdata> ${CMAKE_CURRENT_SOURCE_DIR}/ggdata)
endforeach()
