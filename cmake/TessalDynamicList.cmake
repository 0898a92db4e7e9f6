# Writes a linker dynamic list (OUTPUT) of the symbols of namespace tessal that the shared
# module MODULE leaves undefined, read with NM, so that a program loading it exports just
# those. The module's other undefined symbols come from the libraries it links itself.
execute_process(COMMAND "${NM}" -D --undefined-only "${MODULE}" OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "Could not list the undefined symbols of ${MODULE}")
endif()
string(REGEX MATCHALL "U [^\n]+" entries "${listing}")
set(text "{\n")
foreach(entry IN LISTS entries)
  string(SUBSTRING "${entry}" 2 -1 symbol)
  if(symbol MATCHES "^_Z.*6tessal" AND NOT symbol MATCHES "@")
    string(APPEND text "  ${symbol};\n")
  endif()
endforeach()
string(APPEND text "};\n")
file(WRITE "${OUTPUT}.new" "${text}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
