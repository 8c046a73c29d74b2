# The sample game's content generator, checked from outside: what it writes
# must load through the engine's own readers (ggasset), the room files and
# scripts must match it, and two runs must write the same bytes.
foreach(case assets sheets rooms font bank scripts repeatable usage)
  add_test(NAME gencontent.${case}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/gencontent_test.sh ${case}
                   $<TARGET_FILE:gencontent> $<TARGET_FILE:ggasset> $<TARGET_FILE:mossy>
                   ${PROJECT_SOURCE_DIR}/content/demo)
endforeach()
