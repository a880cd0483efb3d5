# Writes OUT, the catalogue's template: every text the sources under
# SOURCE/src mark for translation, then every help page (SOURCE/src/screens/
# help/*.txt) as one message each. WORK holds the files made on the way.
find_program(XGETTEXT xgettext REQUIRED)
find_program(MSGCAT msgcat REQUIRED)
file(GLOB_RECURSE sources RELATIVE "${SOURCE}" "${SOURCE}/src/*.cpp" "${SOURCE}/src/*.hpp")
list(SORT sources)
file(GLOB help_texts "${SOURCE}/src/screens/help/*.txt")
list(SORT help_texts)
file(MAKE_DIRECTORY "${WORK}")
# The help pages, as a PO file.
set(body "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n")
foreach(file ${help_texts})
  get_filename_component(name "${file}" NAME)
  file(READ "${file}" text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REPLACE "\n" "\\n\"\n\"" text "${text}")
  string(APPEND body "#. TRANSLATORS: a help page; each line keeps its row and fits 80 columns.\n")
  string(APPEND body "#: src/screens/help/${name}\nmsgid \"\"\n\"${text}\"\nmsgstr \"\"\n\n")
endforeach()
string(REPLACE "\n\"\"\nmsgstr" "\nmsgstr" body "${body}")
file(WRITE "${WORK}/help.po" "${body}")
# The screen texts: what Session::at, write and writeLine are given, what
# the input screens' helpers are given, and every text marked tr, trf, N_
# or NC_.
execute_process(
  COMMAND "${XGETTEXT}" --from-code=UTF-8 --language=C++ --no-wrap --sort-by-file
          --add-comments=TRANSLATORS: --keyword=tr:1 --keyword=trCp437:1 --keyword=trf:1 --keyword=N_:1 --keyword=NC_:1c,2
          --keyword=at:4 --keyword=write:1 --keyword=write:2 --keyword=writeLine:1 --keyword=writeLine:2 --keyword=startInputScreen:2
          --keyword=nonZeroLength:3 --keyword=interferenceWarning:2 -o "${WORK}/sources.pot" ${sources}
  WORKING_DIRECTORY "${SOURCE}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "xgettext failed")
endif()
execute_process(COMMAND "${MSGCAT}" --no-wrap --use-first -o "${OUT}" "${WORK}/sources.pot" "${WORK}/help.po"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "msgcat failed")
endif()
