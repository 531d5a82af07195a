# CHOLMOD (SuiteSparse) behind the kit's direct solver. The kit also reports
# progress through the engine's progress stack, whose declarations live
# with the engine; the definitions come from the engine objects linked
# beside this library.
find_path(KV_CHOLMOD_INCLUDE_DIR cholmod.h PATH_SUFFIXES suitesparse REQUIRED)
find_library(KV_CHOLMOD_LIBRARY cholmod REQUIRED)
find_library(KV_SUITESPARSECONFIG_LIBRARY suitesparseconfig REQUIRED)
target_include_directories(kv_sparse SYSTEM PRIVATE ${KV_CHOLMOD_INCLUDE_DIR})
target_include_directories(kv_sparse PRIVATE ${CMAKE_SOURCE_DIR}/engine/include ${CMAKE_SOURCE_DIR}/engine)
target_link_libraries(kv_sparse PUBLIC ${KV_CHOLMOD_LIBRARY} ${KV_SUITESPARSECONFIG_LIBRARY})
