# ggasset is checked from outside, one named test per behaviour, each running
# ggasset_test.sh with its case name against the fixtures in ggasset/. The
# real exported sheets are read where they live, when they are there.
foreach(case sheet folder refused usage realworld)
  add_test(NAME ggasset.${case}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/ggasset_test.sh ${case}
                   $<TARGET_FILE:ggasset> ${CMAKE_CURRENT_SOURCE_DIR}/ggasset
                   ${PROJECT_SOURCE_DIR}/../shared/realworld)
endforeach()

# `ggasset bank` has its own script and fixture folder (a description and
# small sound files).
foreach(case build refused list usage)
  add_test(NAME ggasset.bank.${case}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/ggasset_bank_test.sh ${case}
                   $<TARGET_FILE:ggasset> ${CMAKE_CURRENT_SOURCE_DIR}/ggasset_bank)
endforeach()
