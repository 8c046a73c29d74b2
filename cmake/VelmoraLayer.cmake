# velmora_layer(NAME FOLDER [RECURSE] DEPENDS lib...): the library of one
# folder under src/, built from the folder's .cpp files (and those of its
# subfolders with RECURSE) and linked to the layers it may use. A folder with
# no code yet gives an interface library of the same name, so the layers
# above already link it and the first file dropped in turns it into a static
# library at the next configure.
function(velmora_layer name folder)
  cmake_parse_arguments(PARSE_ARGV 2 LAYER "RECURSE" "" "DEPENDS")
  if(LAYER_RECURSE)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*.cpp)
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.cpp)
  endif()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${LAYER_DEPENDS})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${LAYER_DEPENDS})
  endif()
endfunction()
