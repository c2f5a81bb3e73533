# cmake -DROOT=DIR -DLIST=FILE -DOUT=FILE -P page_sources.cmake
# OUT: the SHA-256 of each file the page is built from (LIST names them,
# relative to ROOT), as sha256sum writes them, so that the browser tests can
# tell this tree's page from an older one (tests/harness/browser.py).
file(STRINGS ${LIST} files)
set(text "")
foreach(file IN LISTS files)
  file(SHA256 ${ROOT}/${file} hash)
  string(APPEND text "${hash}  ${file}\n")
endforeach()
file(WRITE ${OUT} "${text}")
