# Unity builds (-DCMAKE_UNITY_BUILD=ON, as tools/test.sh builds) compile a
# target's sources in groups, in the order they were added: the Qt, test and
# sanitizer code every file instantiates is then compiled once per group
# instead of once per file. Files of a group share their file-local names, so
# two helpers of one name in one group do not compile; rename one of them, or
# use the functions below when the names are shared on purpose.

if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # The unit includes the sources, and GCC then warns of the test fixtures in
  # anonymous namespaces as if they were in a header.
  add_compile_options(-Wno-subobject-linkage)
endif()

# kr_unity_set(target name sources...): these sources share units only with
# each other.
function(kr_unity_set target name)
  foreach(src IN LISTS ARGN)
    set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/${src} TARGET_DIRECTORY ${target}
                                PROPERTIES KR_UNITY_SET ${name})
  endforeach()
endfunction()

# kr_unity_alone(target sources...): each of these is compiled on its own.
function(kr_unity_alone target)
  foreach(src IN LISTS ARGN)
    set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/${src} TARGET_DIRECTORY ${target}
                                PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()

# kr_unity_groups(target size): groups of SIZE sources; call once all the
# target's sources are added.
function(kr_unity_groups target size)
  get_target_property(srcs ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  foreach(src IN LISTS srcs)
    if(NOT src MATCHES "\\.cpp$")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${dir})
    get_source_file_property(skip "${src}" TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
    # CMake compiles a source with include folders of its own apart anyway;
    # counting it would move every later file to another group.
    get_source_file_property(own_includes "${src}" TARGET_DIRECTORY ${target} INCLUDE_DIRECTORIES)
    if(skip OR own_includes)
      continue()
    endif()
    get_source_file_property(set "${src}" TARGET_DIRECTORY ${target} KR_UNITY_SET)
    if(NOT set)
      set(set main)
    endif()
    if(NOT DEFINED count_${set})
      set(count_${set} 0)
    endif()
    math(EXPR group "${count_${set}} / ${size}")
    math(EXPR count_${set} "${count_${set}} + 1")
    set_source_files_properties("${src}" TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP ${set}_${group})
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD_MODE GROUP)
endfunction()
