# Writes a GResource description of every file under DIST and compiles it into C source at OUT.
file(GLOB_RECURSE files RELATIVE ${DIST} ${DIST}/*)
list(FILTER files EXCLUDE REGEX "^\\.build-stamp$")
list(SORT files)
set(xml "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gresources>\n  <gresource prefix=\"/app/vorlek/ui\">\n")
foreach(f IN LISTS files)
  string(APPEND xml "    <file>${f}</file>\n")
endforeach()
string(APPEND xml "  </gresource>\n</gresources>\n")
get_filename_component(outdir ${OUT} DIRECTORY)
file(WRITE ${outdir}/ui_resources.gresource.xml "${xml}")
execute_process(
  COMMAND glib-compile-resources --sourcedir=${DIST} --generate-source --manual-register --c-name=vorlek_ui
          --target=${OUT} ${outdir}/ui_resources.gresource.xml
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "glib-compile-resources failed")
endif()
