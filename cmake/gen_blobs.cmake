# Turns the files of resources/blobs into byte arrays named by their stem in
# upper case ("oauthhtml.html" becomes the resource "OAUTHHTML").
# Called as: cmake -DOUT=file.cpp -DIN="a.html;b.png" -P gen_blobs.cmake
set(arrays "")
set(rows "")
set(n 0)
foreach(f IN LISTS IN)
  get_filename_component(stem "${f}" NAME_WE)
  string(TOUPPER "${stem}" name)
  file(READ "${f}" hex HEX)
  string(LENGTH "${hex}" len)
  math(EXPR size "${len} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND arrays "const unsigned char kBlob${n}[] = {${bytes} 0};\n")
  string(APPEND rows "    {\"${name}\", kBlob${n}, ${size}u},\n")
  math(EXPR n "${n} + 1")
endforeach()
file(WRITE "${OUT}.tmp" "// Generated from src/resources/blobs; do not edit.\n#include \"resources/blobtable.h\"\n\nnamespace NResources {\nnamespace {\n${arrays}}  // namespace\nconst SBlobEntry g_aBlobs[] = {\n${rows}};\nconst std::size_t g_nBlobs = ${n};\n}  // namespace NResources\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${OUT}.tmp" "${OUT}")
