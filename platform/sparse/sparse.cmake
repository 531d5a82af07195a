# CHOLMOD (SuiteSparse) behind the kit's direct solver. The kit stands on
# its own: it reports progress through a step function its caller passes.
find_path(KV_CHOLMOD_INCLUDE_DIR cholmod.h PATH_SUFFIXES suitesparse REQUIRED)
find_library(KV_CHOLMOD_LIBRARY cholmod REQUIRED)
find_library(KV_SUITESPARSECONFIG_LIBRARY suitesparseconfig REQUIRED)
target_include_directories(kv_sparse SYSTEM PRIVATE ${KV_CHOLMOD_INCLUDE_DIR})
target_link_libraries(kv_sparse PUBLIC ${KV_CHOLMOD_LIBRARY} ${KV_SUITESPARSECONFIG_LIBRARY})
# The separators' dense blocks go to LAPACK and the BLAS (OpenBLAS where
# installed).
find_package(LAPACK REQUIRED)
target_link_libraries(kv_sparse PUBLIC LAPACK::LAPACK)
