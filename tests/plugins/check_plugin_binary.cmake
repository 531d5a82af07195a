# Checks that a plug-in file is an ELF object of the expected class (1: 32-bit,
# 2: 64-bit) that exports the entry by its plain name.
file(READ ${PLUGIN} header LIMIT 5 HEX)
string(SUBSTRING ${header} 8 2 elfClass)
if(NOT elfClass STREQUAL "0${CLASS}")
  message(FATAL_ERROR "${PLUGIN}: ELF class ${elfClass}, expected 0${CLASS}")
endif()
execute_process(COMMAND nm -D --defined-only ${PLUGIN} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed OR NOT symbols MATCHES "T ${ENTRY}\n")
  message(FATAL_ERROR "${PLUGIN} does not export ${ENTRY}")
endif()
