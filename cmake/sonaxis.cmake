# Shared build helpers.
#
#   snx_test(NAME name SOURCES ... LIBS ...)       a GoogleTest executable, cases listed in CTest
#   snx_fuzzer(NAME name SOURCES ... LIBS ... CORPUS dir)
#       a harness exporting LLVMFuzzerTestOneInput. With SNX_LIBFUZZER it links libFuzzer;
#       otherwise it links a replayer main, and CTest replays every file of CORPUS through it.
#   snx_stage(FILES ...)                            copies files into the run directory
#   snx_static_runtime(target)
#       links the C++ run time into a program: loading and binding libstdc++ at start would
#       cost a short run a good part of its start-up. Not under the sanitizers, whose run
#       time replaces the allocator of the shared one.

function(snx_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/cmake/test_main.cpp)
  target_compile_definitions(${T_NAME} PRIVATE
    SNX_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}" SNX_TEST_RUN_DIR="${SNX_RUN_DIR}")
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60)
endfunction()

function(snx_fuzzer)
  cmake_parse_arguments(F "" "NAME;CORPUS" "SOURCES;LIBS" ${ARGN})
  add_executable(${F_NAME} ${F_SOURCES})
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  if(SNX_LIBFUZZER)
    target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
  else()
    target_sources(${F_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/fuzz_replay_main.cpp)
    if(F_CORPUS)
      add_test(NAME ${F_NAME}.replay COMMAND ${F_NAME} ${F_CORPUS})
    endif()
  endif()
endfunction()

function(snx_stage)
  cmake_parse_arguments(S "" "" "FILES" ${ARGN})
  foreach(f ${S_FILES})
    get_filename_component(name ${f} NAME)
    configure_file(${f} ${SNX_RUN_DIR}/${name} COPYONLY)
  endforeach()
endfunction()

function(snx_static_runtime target)
  if(NOT SNX_SANITIZE AND NOT SNX_LIBFUZZER)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()
