# cmake -DSOURCE=DIR -DSITE=DIR -DFILES=a,b,... -P site.cmake
# Once the program is linked: SITE/index.html, whose script address names the
# build of game.js and game.wasm, so that a browser never runs one build's
# script with another's WebAssembly; and SITE/sw.js, with the files it keeps
# and the hash of their contents.
file(SHA256 ${SITE}/game.js js_hash)
file(SHA256 ${SITE}/game.wasm wasm_hash)
string(SHA256 game "${js_hash} ${wasm_hash}")
string(SUBSTRING ${game} 0 16 TENNIS_WEB_GAME)
configure_file(${SOURCE}/index.html ${SITE}/index.html @ONLY)

string(REPLACE "," ";" files "${FILES}")
set(all "")
set(quoted "")
foreach(file IN LISTS files)
  file(SHA256 ${SITE}/${file} hash)
  string(APPEND all "${file} ${hash}\n")
  # The game's files are kept under the address the page asks for them by.
  if(file MATCHES "^game\\.(js|wasm)$")
    string(APPEND quoted "'${file}?build=${TENNIS_WEB_GAME}', ")
  else()
    string(APPEND quoted "'${file}', ")
  endif()
endforeach()
string(SHA256 build "${all}")
string(SUBSTRING ${build} 0 16 TENNIS_WEB_BUILD)
string(REGEX REPLACE ", $" "" TENNIS_WEB_FILES "${quoted}")
configure_file(${SOURCE}/sw.js ${SITE}/sw.js @ONLY)
