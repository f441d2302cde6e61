# Builds the fuzz targets with clang in a build folder of their own (ctest's fuzz_build):
#   cmake -DSOURCE=… -DBINARY=… -DCXX=clang++ -P build.cmake
# Only the targets and what they link are compiled; the compile cache keeps repeats quick.
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G Ninja -DCMAKE_BUILD_TYPE=Release
          -DCMAKE_CXX_COMPILER=${CXX} -DVELKOR_FUZZ=ON -DVELKOR_TESTS=OFF -DVELKOR_WEB=OFF
  RESULT_VARIABLE configured OUTPUT_QUIET)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "Konfiguration des Fuzz-Baus fehlgeschlagen")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} --target velkor_fuzzers -j 2 RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "Bau der Fuzz-Ziele fehlgeschlagen")
endif()
