# The code-flow tracer checked against a plain trace of the same images.
add_executable(TracerTests
  ${CMAKE_CURRENT_LIST_DIR}/TracerComparison.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TracerWorkedExampleTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TracerEdgeCaseTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TracerLoopTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TracerRandomBankTests.cpp
)
target_include_directories(TracerTests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(TracerTests PRIVATE TestSupport tracer GTest::gtest_main)
gtest_discover_tests(TracerTests DISCOVERY_TIMEOUT 60)
