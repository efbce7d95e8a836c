# Warnings as errors for the project's own code only; system headers stay quiet.
add_library(pd_warnings INTERFACE)
target_compile_options(pd_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
  -Wno-missing-field-initializers -Werror)
# Clang's warnings differ from GCC's; the fuzz build reports them without stopping.
if(PLUMDROP_FUZZ)
  target_compile_options(pd_warnings INTERFACE -Wno-error)
endif()
# GCC 12 reports false -Wrestrict errors inside std::string concatenation (its bug 105651).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(pd_warnings INTERFACE -Wno-restrict)
endif()

# pd_module(NAME <target> DIRS <dirs...> LIBS <libs...>): a static library of every .cpp under the dirs.
function(pd_module)
  cmake_parse_arguments(M "" "NAME" "DIRS;LIBS" ${ARGN})
  set(srcs)
  foreach(d ${M_DIRS})
    file(GLOB_RECURSE s CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${d}/*.cpp)
    list(APPEND srcs ${s})
  endforeach()
  if(srcs)
    add_library(${M_NAME} STATIC ${srcs})
    target_include_directories(${M_NAME} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${M_NAME} PUBLIC ${M_LIBS} PRIVATE pd_warnings)
  else()
    add_library(${M_NAME} INTERFACE)
    target_include_directories(${M_NAME} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${M_NAME} INTERFACE ${M_LIBS})
  endif()
endfunction()

# pd_test_dir(<dir> <libs...>): one GoogleTest executable per folder of tests.
function(pd_test_dir dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${dir})
  string(REPLACE "/" "_" name "test_${rel}")
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main pd_warnings)
  target_compile_definitions(${name} PRIVATE PD_TEST_DATA_DIR="${dir}/data"
    PD_ASSETS_DIR="${PLUMDROP_ASSETS_DIR}" PD_GEN_ASSETS_DIR="${PLUMDROP_GEN_ASSETS_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()
