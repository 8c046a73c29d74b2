# Runs bison on a grammar and fails unless it reports exactly the expected
# numbers of shift/reduce and reduce/reduce conflicts, so a grammar change
# that adds one stops the build instead of passing as a warning. bison's own
# %expect cannot pin them for a deterministic parser that has reduce/reduce
# conflicts: %expect-rr applies to GLR parsers only, and %expect turns every
# reduce/reduce conflict into an error.
# Run with cmake -P and -D BISON, GRAMMAR, OUTPUT, HEADER, EXPECT_SR, EXPECT_RR.
set(ENV{LC_ALL} C)
execute_process(COMMAND ${BISON} -Wno-counterexamples -o ${OUTPUT} --defines=${HEADER} ${GRAMMAR}
                RESULT_VARIABLE status ERROR_VARIABLE messages)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${messages}")
endif()

foreach(kind sr rr)
  if(kind STREQUAL "sr")
    set(words "shift/reduce")
  else()
    set(words "reduce/reduce")
  endif()
  set(found 0)
  if(messages MATCHES "([0-9]+) ${words} conflicts?")
    set(found ${CMAKE_MATCH_1})
  endif()
  string(TOUPPER ${kind} upper)
  if(NOT found EQUAL EXPECT_${upper})
    file(REMOVE ${OUTPUT} ${HEADER})
    message(FATAL_ERROR "${GRAMMAR}: ${found} ${words} conflicts, expected ${EXPECT_${upper}}; "
                        "rerun bison with -Wcounterexamples to see them")
  endif()
endforeach()
