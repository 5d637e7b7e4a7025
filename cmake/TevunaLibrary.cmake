# tevuna_library_headers(<target> <name>)
# A library of src/ exposes only its own folder: its headers are included as
# "<folder>/<file>.h" through an include root in the build tree that holds nothing but a link
# to that folder, so a target reaches the headers of exactly the libraries it links. The
# library is also known as tevuna::<name>.
function(tevuna_library_headers target name)
  file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}/src" "${CMAKE_CURRENT_SOURCE_DIR}")
  set(root "${PROJECT_BINARY_DIR}/include/${target}")
  get_filename_component(parent "${root}/${folder}" DIRECTORY)
  file(MAKE_DIRECTORY "${parent}")
  file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}" "${root}/${folder}" RESULT linked SYMBOLIC)
  if(linked EQUAL 0)
    target_include_directories(${target} PUBLIC "${root}")
  else()
    # No symbolic links here (a Windows host without the right): the whole tree, as before.
    message(STATUS "${target}: no include root of its own (${linked})")
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  endif()
  add_library(tevuna::${name} ALIAS ${target})
endfunction()
