# The guide's pages run their examples: each ```mossy block through
# `mossy run`, its output compared with the ```output block after it.
file(GLOB GUIDE_PAGES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/guide/*.md)
foreach(page ${GUIDE_PAGES})
  get_filename_component(name ${page} NAME_WE)
  if(NOT name STREQUAL "README")
    add_test(NAME guide.${name} COMMAND bash ${PROJECT_SOURCE_DIR}/tests/guide/guide_test.sh $<TARGET_FILE:mossy> ${page})
  endif()
endforeach()
