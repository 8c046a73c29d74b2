# `velmora --natives` and the script API page generated from it: the
# listing's contract, and a page that no longer matches the natives fails.
foreach(case natives page)
  add_test(NAME velmora.script_api.${case}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/script_api_test.sh ${case} $<TARGET_FILE:velmora>
                   ${PROJECT_SOURCE_DIR})
endforeach()
