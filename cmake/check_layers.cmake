# The direction of includes between the editor's layers, the exchange library
# and the plug-ins, checked at build time (cmake -DROOT=<source> -DSTAMP=<file>
# -P check_layers.cmake). A quoted include "<folder>/..." names the folder it
# comes from; each place may take only from the folders listed for it. The
# build stops at the first place that reaches up or sideways.
#
#   editor/binding   the engine binding: the export table, KvImProc, the progress sink
#   editor/support   settings table, trace log, style, web host, window interface
#   editor/model     the image model and the undo ring
#   editor/views     the paint, preview and navigator views, the slider
#   editor/dialogs   preferences, startup guide, update check
#   editor/ui        the main window and its panels
#   editor/app       start-up and the two run modes: assembles the program
#   ipc              the shared-memory exchange (no Qt): the editor and the filter plug-in link it
#   plugins          the host plug-ins (no Qt): nothing of the editor but ipc

cmake_minimum_required(VERSION 3.20)

set(allowed_editor/binding binding)
set(allowed_editor/support binding support)
set(allowed_editor/model binding support model)
set(allowed_editor/views binding support model views)
set(allowed_editor/dialogs binding support model dialogs)
set(allowed_editor/ui binding support model views dialogs ui)
set(allowed_editor/app binding support model views dialogs ui app ipc)
set(allowed_ipc ipc)
set(allowed_plugins platform plugins ipc)
set(qt_free ipc plugins)

set(faults "")
foreach(place editor/binding editor/support editor/model editor/views editor/dialogs editor/ui editor/app ipc plugins)
  file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/${place}/*.h ${ROOT}/${place}/*.cpp)
  foreach(source ${sources})
    file(STRINGS ${ROOT}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]+[\"<]")
    foreach(line ${includes})
      if(line MATCHES "#[ \t]*include[ \t]+\"([^\"/]+)/")
        if(NOT CMAKE_MATCH_1 IN_LIST allowed_${place})
          string(REPLACE ";" ", " allowed "${allowed_${place}}")
          string(APPEND faults "  ${source}: ${line}  (${place} may include only: ${allowed})\n")
        endif()
      elseif(place IN_LIST qt_free AND line MATCHES "#[ \t]*include[ \t]+<Q")
        string(APPEND faults "  ${source}: ${line}  (${place} is built without Qt)\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "Includes against the direction of the layers:\n${faults}")
endif()
file(WRITE ${STAMP} "layers checked\n")
