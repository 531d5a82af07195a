# The editor's layer check against small trees: a tree whose includes follow
# the layers passes; each include that reaches up, sideways or into Qt where
# Qt is barred stops it, naming the file. Run with -DCHECK=<check_layers.cmake>
# -DWORK=<scratch folder>.
if(NOT DEFINED CHECK OR NOT DEFINED WORK)
  message(FATAL_ERROR "CHECK and WORK must be set")
endif()

# Each case: the file written into an otherwise empty tree, the line it
# holds, and whether the check must refuse it.
set(cases
  "editor/model/edits.cpp|#include \"support/kv_settings.h\"|pass"
  "editor/ui/window.cpp|#include \"views/kv_image.h\"|pass"
  "editor/app/main.cpp|#include \"ipc/ckvipc.h\"|pass"
  "plugins/filter/entry.cpp|#include \"ipc/ckvipc.h\"|pass"
  "editor/model/edits.cpp|#include \"views/kv_image.h\"|refuse"
  "editor/views/view.cpp|#include \"ui/my_main_window.h\"|refuse"
  "editor/binding/proc.cpp|#include \"model/kv_history.h\"|refuse"
  "editor/dialogs/prefs.cpp|#include \"views/kv_slider.h\"|refuse"
  "editor/ui/window.cpp|#include \"../app/kv_app.h\"|refuse"
  "editor/ui/window.cpp|#include \"ipc/ckvipc.h\"|refuse"
  "plugins/filter/entry.cpp|#include \"editor/model/kv_history.h\"|refuse"
  "ipc/segment.cpp|#include <QString>|refuse"
  "plugins/filter/entry.cpp|  #  include <QtCore/QFile>|refuse")

set(failures "")
set(index 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 file)
  list(GET fields 1 line)
  list(GET fields 2 expected)
  set(root ${WORK}/case${index})
  math(EXPR index "${index} + 1")
  file(REMOVE_RECURSE ${root})
  file(WRITE ${root}/${file} "${line}\nint placeholder;\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${root} -DSTAMP=${root}/stamp -P ${CHECK}
                  RESULT_VARIABLE result ERROR_VARIABLE errors OUTPUT_QUIET)
  if(expected STREQUAL "pass" AND NOT result EQUAL 0)
    string(APPEND failures "  ${file}: ${line}: refused, should pass:\n${errors}\n")
  elseif(expected STREQUAL "refuse")
    if(result EQUAL 0)
      string(APPEND failures "  ${file}: ${line}: passed, should be refused\n")
    elseif(NOT errors MATCHES "${file}")
      string(APPEND failures "  ${file}: ${line}: refused without naming the file:\n${errors}\n")
    endif()
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})

if(failures)
  message(FATAL_ERROR "The layer check judged these wrongly:\n${failures}")
endif()
