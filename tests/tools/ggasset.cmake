# ggasset is checked from outside, one named test per behaviour, each running
# ggasset_test.sh with its case name against the fixtures in ggasset/. The
# real exported sheets are read where they live, when they are there.
foreach(case sheet folder refused usage realworld)
  add_test(NAME ggasset.${case}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/ggasset_test.sh ${case}
                   $<TARGET_FILE:ggasset> ${CMAKE_CURRENT_SOURCE_DIR}/ggasset
                   ${PROJECT_SOURCE_DIR}/../shared/realworld)
endforeach()

# `ggasset anim` has its own script; it reuses the sheet fixtures.
foreach(case layouts refused realworld)
  add_test(NAME ggasset.anim.${case}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/ggasset_anim_test.sh ${case}
                   $<TARGET_FILE:ggasset> ${CMAKE_CURRENT_SOURCE_DIR}/ggasset
                   ${PROJECT_SOURCE_DIR}/../shared/realworld)
endforeach()

# font and text, with fixtures the script writes; the real exported fonts
# are read where they live, when they are there.
foreach(case bitmap text truetype refused usage realworld)
  add_test(NAME ggasset.font.${case}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/ggasset_font_test.sh ${case}
                   $<TARGET_FILE:ggasset> ${CMAKE_CURRENT_SOURCE_DIR}/ggasset
                   ${PROJECT_SOURCE_DIR}/../shared/realworld)
endforeach()

# The walkbox commands (path, clamp, walkboxes) against the rooms in
# ggasset_path/.
foreach(case path island nopath clamp walkboxes unreadable usage)
  add_test(NAME ggasset.walk.${case}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/ggasset_path_test.sh ${case}
                   $<TARGET_FILE:ggasset> ${CMAKE_CURRENT_SOURCE_DIR}/ggasset_path)
endforeach()

# `ggasset bank` has its own script and fixture folder (a description and
# small sound files).
foreach(case build refused list usage)
  add_test(NAME ggasset.bank.${case}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/ggasset_bank_test.sh ${case}
                   $<TARGET_FILE:ggasset> ${CMAKE_CURRENT_SOURCE_DIR}/ggasset_bank)
endforeach()

# room, with room files the script writes beside the fixtures' sheet image.
foreach(case report messages refused usage)
  add_test(NAME ggasset.room.${case}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/ggasset_room_test.sh ${case}
                   $<TARGET_FILE:ggasset> ${CMAKE_CURRENT_SOURCE_DIR}/ggasset)
endforeach()

# dialog, with dialog scripts the script writes.
foreach(case report refused usage)
  add_test(NAME ggasset.dialog.${case}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/ggasset_dialog_test.sh ${case}
                   $<TARGET_FILE:ggasset> ${CMAKE_CURRENT_SOURCE_DIR}/ggasset)
endforeach()
