# The rooms and camera natives and the scene's room-needing behaviour, as
# headless script fixtures over the yard of tests/game/rooms/world: folders
# whose printed output is compared, and tables of script errors, one run a
# row.
foreach(case rooms triggers waits pointer errors/rooms errors/conventions)
  string(REPLACE "/" "." name ${case})
  add_test(NAME velmora.rooms.${name}
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/game/rooms/rooms_test.sh ${case} $<TARGET_FILE:velmora>
                   ${PROJECT_SOURCE_DIR}/tests/game/rooms ${CMAKE_CURRENT_SOURCE_DIR}/velmora/lsan.supp)
  set_tests_properties(velmora.rooms.${name} PROPERTIES LABELS gl)
endforeach()
