# SPDX-License-Identifier: GPL-2.0-or-later
# The completion script from its template and the option table that
# quorlix-option-names writes:
#   cmake -DNAMES=PROGRAM -DTEMPLATE=FILE -DOUTPUT=FILE -P make_completion.cmake
execute_process(COMMAND ${NAMES} OUTPUT_VARIABLE table RESULT_VARIABLE failed
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(failed)
  message(FATAL_ERROR "${NAMES} failed: ${failed}")
endif()
file(READ ${TEMPLATE} text)
string(REPLACE "@QUORLIX_OPTION_TABLE@" "${table}" text "${text}")
file(WRITE ${OUTPUT} "${text}")
