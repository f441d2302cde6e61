# The API suites once more against PostgreSQL: a throw-away cluster (tools/pg-cluster)
# started before and removed after them as a CTest fixture, on a free loopback port.
# Without PostgreSQL installed the suites report themselves skipped.
set(VELKOR_PG_STATE ${CMAKE_BINARY_DIR}/postgres-cluster)
set(VELKOR_PG_TOOL ${PROJECT_SOURCE_DIR}/tools/pg-cluster)
add_test(NAME postgres_cluster_start COMMAND ${VELKOR_PG_TOOL} start ${VELKOR_PG_STATE})
add_test(NAME postgres_cluster_stop COMMAND ${VELKOR_PG_TOOL} stop ${VELKOR_PG_STATE})
set_tests_properties(postgres_cluster_start PROPERTIES FIXTURES_SETUP postgres TIMEOUT 120)
set_tests_properties(postgres_cluster_stop PROPERTIES FIXTURES_CLEANUP postgres TIMEOUT 60)

# velkor_on_postgres(NAME COMMAND… [ENV var=value…]): NAME_postgres runs COMMAND with
# VELKOR_TEST_POSTGRES naming the cluster.
function(velkor_on_postgres name)
  cmake_parse_arguments(P "" "TIMEOUT" "COMMAND;ENV" ${ARGN})
  if(NOT P_TIMEOUT)
    set(P_TIMEOUT 300)
  endif()
  add_test(NAME ${name}_postgres COMMAND ${VELKOR_PG_TOOL} run ${VELKOR_PG_STATE} ${P_COMMAND})
  set_tests_properties(${name}_postgres PROPERTIES
    FIXTURES_REQUIRED postgres SKIP_RETURN_CODE 77 TIMEOUT ${P_TIMEOUT} ENVIRONMENT "${P_ENV}")
endfunction()
