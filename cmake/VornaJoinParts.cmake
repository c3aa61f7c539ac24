# Joins the parts of a source kept in parts (the sample's Game.xml, a large
# picture text) into the whole text:
#   cmake -DPARTS=<folder> -DOUTPUT=<file> [-DPATTERN=<glob>] -P VornaJoinParts.cmake
# Every file of the folder that matches the pattern ("*.xml" unless given),
# in the order of their names (the number in front of each), byte for byte
# one after the other, as `cat` joins them. The output is written beside
# itself first and then moved into place, so a reader never sees half a
# file.
if(NOT DEFINED PARTS OR NOT DEFINED OUTPUT)
  message(FATAL_ERROR "usage: cmake -DPARTS=<folder> -DOUTPUT=<file> [-DPATTERN=<glob>] -P VornaJoinParts.cmake")
endif()
if(NOT DEFINED PATTERN)
  set(PATTERN "*.xml")
endif()
file(GLOB parts LIST_DIRECTORIES false ${PARTS}/${PATTERN})
if(NOT parts)
  message(FATAL_ERROR "${PARTS} holds no part (${PATTERN})")
endif()
list(SORT parts)
set(joined "")
foreach(part IN LISTS parts)
  file(READ ${part} text)
  string(APPEND joined "${text}")
endforeach()
get_filename_component(folder ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${folder})
file(WRITE ${OUTPUT}.part "${joined}")
file(RENAME ${OUTPUT}.part ${OUTPUT})
