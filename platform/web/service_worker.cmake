# cmake -DSITE=DIR -DFILES=a,b,... -DTEMPLATE=sw.js -P service_worker.cmake
# Writes DIR/sw.js from the template, with the files it keeps and the hash
# of their contents.
string(REPLACE "," ";" files "${FILES}")
set(all "")
set(quoted "")
foreach(file IN LISTS files)
  file(SHA256 ${SITE}/${file} hash)
  string(APPEND all "${file} ${hash}\n")
  string(APPEND quoted "'${file}', ")
endforeach()
string(SHA256 build "${all}")
string(SUBSTRING ${build} 0 16 QT_WEB_BUILD)
string(REGEX REPLACE ", $" "" QT_WEB_FILES "${quoted}")
configure_file(${TEMPLATE} ${SITE}/sw.js @ONLY)
