# Joins the parts of the sample's game data into its readable form:
#   cmake -DPARTS=<folder> -DOUTPUT=<Game.xml> -P VornaJoinGameXml.cmake
# Every "*.xml" of the folder, in the order of their names (the number in
# front of each), byte for byte one after the other, as `cat` joins them.
# The output is written beside itself first and then moved into place, so
# a reader never sees half a file.
if(NOT DEFINED PARTS OR NOT DEFINED OUTPUT)
  message(FATAL_ERROR "usage: cmake -DPARTS=<folder> -DOUTPUT=<Game.xml> -P VornaJoinGameXml.cmake")
endif()
file(GLOB parts LIST_DIRECTORIES false ${PARTS}/*.xml)
if(NOT parts)
  message(FATAL_ERROR "${PARTS} holds no part of Game.xml (*.xml)")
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
