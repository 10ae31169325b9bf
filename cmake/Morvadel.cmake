# morvadel_library(NAME DEPS...): one library per src folder, made of every .cpp below it.
function(morvadel_library name)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  # A sub-folder with a CMakeLists.txt of its own is a library of its own (frame/dialogs).
  file(GLOB_RECURSE subs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(sub ${subs})
    get_filename_component(subdir ${sub} DIRECTORY)
    list(FILTER srcs EXCLUDE REGEX "^${subdir}/")
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# morvadel_gtests(LIBS...): every test_*.cpp in this folder is its own test program, linked with LIBS.
function(morvadel_gtests)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  foreach(t ${tests})
    get_filename_component(n ${t} NAME_WE)
    get_filename_component(dir ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    set(target ${dir}_${n})
    add_executable(${target} ${t})
    target_link_libraries(${target} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main)
    target_compile_definitions(${target} PRIVATE
      MORVADEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
      MORVADEL_FIXTURES_DIR="${MORVADEL_FIXTURES_DIR}"
      MORVADEL_PROGRAM_DIR="${MORVADEL_PROGRAM_DIR}")
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endforeach()
endfunction()
